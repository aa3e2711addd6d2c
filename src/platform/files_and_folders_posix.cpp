#include "platform/files_and_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix_calls.h"

namespace platform {

namespace {

using posix::descriptor;
using posix::error_unless;
using posix::facts_from;
using posix::last_error;
using posix::retried;

} // namespace

entry_facts facts_of(file opened)
{
    struct stat status;
    const int result = ::fstat(descriptor(opened), &status);
    return facts_from(result, status);
}

unsigned user_number()
{
    return static_cast<unsigned>(::geteuid());
}

read_result read_file(file input, std::span<char> buffer)
{
    const ssize_t count =
        retried([&] { return ::read(descriptor(input), buffer.data(), buffer.size()); });
    return {count, error_unless(count >= 0)};
}

host_error write_file(file output, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written =
            retried([&] { return ::write(descriptor(output), bytes.data(), bytes.size()); });
        if (written < 0) {
            return last_error();
        }
        if (written == 0) {
            return host_error{EIO};
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// No file is marked hidden here: a leading dot in its name hides it, and
// the converted file keeps its name.
host_error mark_hidden(file)
{
    return {};
}

host_error flush_file(file output)
{
    return error_unless(retried([&] { return ::fsync(descriptor(output)); }) == 0);
}

std::string full_path(std::string_view name)
{
    return std::string(name);
}

std::string long_entry_name(std::string_view)
{
    return {};
}

bool fits_in_a_folder(std::string_view)
{
    return true;
}

std::vector<folder_file> files_in_folder_of(std::string_view)
{
    return {};
}

} // namespace platform
