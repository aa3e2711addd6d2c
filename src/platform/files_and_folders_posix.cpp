#include "platform/files_and_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/posix_calls.h"

namespace platform {

namespace {

using posix::descriptor;
using posix::error_unless;
using posix::facts_from;
using posix::last_error;
using posix::retried;

// The result may point into `path`, so the caller's string must outlive its use.
const char* folder_name(const std::string& path)
{
    return path.empty() ? "." : path.c_str();
}

} // namespace

entry_facts entry_at(std::string_view path)
{
    const std::string name(path);
    struct stat status;
    const int result = ::lstat(name.c_str(), &status);
    return facts_from(result, status);
}

entry_facts folder_at(std::string_view path)
{
    const std::string name(path);
    struct stat status;
    const int result = ::stat(folder_name(name), &status);
    return facts_from(result, status);
}

entry_facts facts_of(file opened)
{
    struct stat status;
    const int result = ::fstat(descriptor(opened), &status);
    return facts_from(result, status);
}

unsigned user_number()
{
    // The effective user, since that is the one file access is checked against.
    return static_cast<unsigned>(::geteuid());
}

folder_entries entries_of(std::string_view path)
{
    const std::string name(path);
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder_name(name)), ::closedir);
    if (!listing) {
        return {false, {}, last_error()};
    }
    folder_entries found;
    found.opened = true;
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart, so
        // it is cleared before each call. Names gathered before a failure are still returned with
        // the error.
        errno = 0;
        const dirent* entry = ::readdir(listing.get());
        if (!entry) {
            found.error = error_unless(errno == 0);
            return found;
        }
        found.names.emplace_back(entry->d_name);
    }
}

link_text read_link(std::string_view path)
{
    const std::string name(path);
    for (std::size_t size = 256;; size *= 2) {
        std::string text(size, '\0');
        const ssize_t length = ::readlink(name.c_str(), text.data(), size);
        if (length < 0) {
            return {{}, last_error()};
        }
        // readlink cuts a long text short without saying so. A result that fills the buffer may be
        // incomplete: a 256-byte link fills the first buffer and is read again with 512.
        if (static_cast<std::size_t>(length) < size) {
            text.resize(static_cast<std::size_t>(length));
            return {text, {}};
        }
    }
}

opened_file open_for_reading(std::string_view path)
{
    const std::string name(path);
    const int opened = retried([&] { return ::open(name.c_str(), O_RDONLY | O_CLOEXEC); });
    if (opened < 0) {
        return {{}, last_error()};
    }
    // Owned from here on, so each early return below closes the descriptor.
    owned_file listing(file{opened});
    struct stat status;
    if (::fstat(opened, &status) != 0) {
        return {{}, last_error()};
    }
    // Opening a directory read-only succeeds here and only reading it would fail, so it is refused
    // now.
    if (S_ISDIR(status.st_mode)) {
        return {{}, host_error{EISDIR}};
    }
    return {std::move(listing), {}};
}

read_result read_file(file input, std::span<char> buffer)
{
    const ssize_t count =
        retried([&] { return ::read(descriptor(input), buffer.data(), buffer.size()); });
    return {count, error_unless(count >= 0)};
}

host_error read_from_start(file input)
{
    return error_unless(::lseek(descriptor(input), 0, SEEK_SET) == 0);
}

host_error write_file(file output, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written =
            retried([&] { return ::write(descriptor(output), bytes.data(), bytes.size()); });
        if (written < 0) {
            return last_error();
        }
        // No progress and no error would repeat this loop forever, so it counts as a failure.
        if (written == 0) {
            return host_error{EIO};
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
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

std::vector<folder_file> files_in_folder_of(std::string_view)
{
    return {};
}

} // namespace platform
