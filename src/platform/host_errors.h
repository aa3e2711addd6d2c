#pragma once

#include <cstdint>
#include <string>
#include <utility>

// Errors and open files, as every other host header speaks of them. Calls
// that can fail return what the host said (a host_error); they never print.
namespace platform {

struct file {
    std::intptr_t handle;
};

// The host's own error number (errno, or GetLastError's value); 0 for none.
struct host_error {
    unsigned long code = 0;

    explicit operator bool() const { return code != 0; }
};

// The host's own words for `error`, in the user's language where the host has
// one, as UTF-8 without a final full stop or line end.
std::string error_reason(host_error error);

// What an error means, in the host's terms.
enum class error_kind {
    other,
    // The name is taken already.
    exists,
    // The folder or the file refuses this user.
    access_denied,
    // The file system offers no unnamed files.
    not_offered,
    // No entry has the name.
    missing,
    // Another program has the file open in a way that shuts this use out, or
    // holds a lock on it.
    in_use,
};

error_kind kind_of(host_error error);

// Whether a failed change of a file's permission bits says that its file
// system stores none (a FAT disk, say) or refuses to change them.
bool stores_no_permissions(host_error error);

// The host's errors for a name that leads to a folder where a file is
// wanted, for a chain of links too long to follow, and for a name that
// nothing has.
host_error is_a_folder_error();
host_error too_many_links_error();
host_error no_entry_error();

// The error for a folder named where a file to read was wanted, and whether
// `error` is that one.
host_error folder_to_read_error();
bool is_folder_to_read(host_error error);

// The host's error for a file name longer than a folder can hold, and
// whether `error` is that one.
host_error name_too_long_error();
bool is_name_too_long(host_error error);

void close_file(file opened);

// Owns an open file and closes it when it goes, unchecked: a file whose close
// matters is given up with release() and closed with close_checked().
class owned_file {
public:
    owned_file() = default;
    explicit owned_file(file opened) : opened_(opened), owned_(true) {}
    owned_file(owned_file&& other) noexcept : opened_(other.opened_), owned_(other.owned_)
    {
        other.owned_ = false;
    }
    owned_file& operator=(owned_file&& other) noexcept
    {
        std::swap(opened_, other.opened_);
        std::swap(owned_, other.owned_);
        return *this;
    }
    owned_file(const owned_file&) = delete;
    owned_file& operator=(const owned_file&) = delete;
    ~owned_file()
    {
        if (owned_) {
            close_file(opened_);
        }
    }

    explicit operator bool() const { return owned_; }
    file get() const { return opened_; }
    file release()
    {
        owned_ = false;
        return opened_;
    }

private:
    file opened_{0};
    bool owned_ = false;
};

// A file, or why there is none.
struct opened_file {
    owned_file opened;
    host_error error;
};

// Closes a file whose last writes may only fail now.
host_error close_checked(file opened);

} // namespace platform
