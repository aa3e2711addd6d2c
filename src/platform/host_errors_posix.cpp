#include "platform/host_errors.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix_calls.h"

namespace platform {

std::string error_reason(host_error error)
{
    return std::strerror(static_cast<int>(error.code));
}

error_kind kind_of(host_error error)
{
    switch (error.code) {
    case EEXIST:
        return error_kind::exists;
    case EACCES:
    case EPERM:
    case EROFS:
        return error_kind::access_denied;
    // Older kernels and file systems without unnamed files say so in these.
    case EOPNOTSUPP:
    case EISDIR:
    case EINVAL:
        return error_kind::not_offered;
    case ENOENT:
        return error_kind::missing;
    default:
        return error_kind::other;
    }
}

bool stores_no_permissions(host_error error)
{
    return error.code == ENOSYS || error.code == EPERM || error.code == ENOTSUP ||
        error.code == EOPNOTSUPP;
}

host_error is_a_folder_error()
{
    return host_error{EISDIR};
}

host_error folder_to_read_error()
{
    return host_error{EISDIR};
}

bool is_folder_to_read(host_error error)
{
    return error.code == EISDIR;
}

host_error name_too_long_error()
{
    return host_error{ENAMETOOLONG};
}

bool is_name_too_long(host_error error)
{
    return error.code == ENAMETOOLONG;
}

host_error too_many_links_error()
{
    return host_error{ELOOP};
}

host_error no_entry_error()
{
    return host_error{ENOENT};
}

void close_file(file opened)
{
    ::close(posix::descriptor(opened));
}

// Linux releases the descriptor even when close is interrupted, so it is not
// closed again; a file that matters has been flushed to the disk by then.
host_error close_checked(file opened)
{
    return posix::error_unless(::close(posix::descriptor(opened)) == 0 || errno == EINTR);
}

} // namespace platform
