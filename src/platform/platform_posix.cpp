#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

int descriptor(file opened)
{
    return static_cast<int>(opened.handle);
}

bool same_ascii_case_insensitive(std::string_view left, std::string_view right)
{
    const auto lower = [](char byte) {
        return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
    };
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

bool entry_exists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// The entry of `directory` that `name` matches regardless of case, as a
// case-insensitive host would find it: of several, the first byte-wise.
std::optional<std::string> find_ignoring_case(const std::string& directory, std::string_view name)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(
        ::opendir(directory.empty() ? "." : directory.c_str()), ::closedir);
    if (!listing) {
        return std::nullopt;
    }
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view entry_name = entry->d_name;
        if (same_ascii_case_insensitive(entry_name, name) && (!best || entry_name < *best)) {
            best = entry_name;
        }
    }
    return best;
}

// `path` with each part that names no entry exactly replaced by the entry it
// matches regardless of case; the last part only when `last_part_too`.
std::string match_path_case(std::string_view path, bool last_part_too)
{
    std::string matched;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const bool last_part = slash == std::string_view::npos;
        if (part.empty() || part == "." || part == ".." || (last_part && !last_part_too) ||
            entry_exists(matched + std::string(part))) {
            matched += part;
        } else {
            matched += find_ignoring_case(matched, part).value_or(std::string(part));
        }
        if (last_part) {
            break;
        }
        matched += '/';
        path.remove_prefix(slash + 1);
    }
    return matched;
}

std::optional<file> open_for_reading(const std::string& path)
{
    const int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (opened < 0) {
        return std::nullopt;
    }
    struct stat status;
    if (::fstat(opened, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(opened);
        errno = EISDIR;
        return std::nullopt;
    }
    return file{opened};
}

bool write_all(int output, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(output, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The path to an incomplete file may be a link, which removing the path would
// not reach: emptied, the file at least holds nothing half-written.
void empty_file(int opened)
{
    while (::ftruncate(opened, 0) != 0 && errno == EINTR) {
    }
}

} // namespace

std::string command_line(int argument_count, char** arguments)
{
    std::string line = "\"";
    if (argument_count > 0) {
        const std::string_view program = arguments[0];
        std::copy_if(program.begin(), program.end(), std::back_inserter(line),
                     [](char byte) { return byte != '"'; });
    }
    line += '"';
    for (int index = 1; index < argument_count; ++index) {
        line.append(" ").append(arguments[index]);
    }
    return line;
}

std::vector<std::string> command_names(int argument_count, char** arguments)
{
    return argument_count > 1 ? std::vector<std::string>(arguments + 1, arguments + argument_count)
                              : std::vector<std::string>();
}

std::string file_name_as_written(std::string_view name)
{
    return std::string(name);
}

std::optional<file> open_listing(std::string_view name)
{
    const std::string exact(name);
    if (std::optional<file> opened = open_for_reading(exact)) {
        return opened;
    }
    if (errno != ENOENT) {
        return std::nullopt;
    }
    const std::string matched = match_path_case(name, true);
    return matched == exact ? std::nullopt : open_for_reading(matched);
}

std::ptrdiff_t read_file(file input, std::span<char> buffer)
{
    for (;;) {
        const ssize_t count = ::read(descriptor(input), buffer.data(), buffer.size());
        if (count >= 0 || errno != EINTR) {
            return count;
        }
    }
}

void close_file(file opened)
{
    ::close(descriptor(opened));
}

std::optional<output_file> create_output(std::string_view name, file listing)
{
    std::string path = match_path_case(name, false);
    // Opened without truncation first: if the name leads to the listing, by
    // a symbolic or a hard link, emptying it would lose the listing.
    const int opened = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (opened < 0) {
        return std::nullopt;
    }
    struct stat output_status;
    struct stat listing_status;
    const bool usable = ::fstat(opened, &output_status) == 0 &&
                        ::fstat(descriptor(listing), &listing_status) == 0 &&
                        !(output_status.st_dev == listing_status.st_dev &&
                          output_status.st_ino == listing_status.st_ino) &&
                        (!S_ISREG(output_status.st_mode) || ::ftruncate(opened, 0) == 0);
    if (!usable) {
        ::close(opened);
        return std::nullopt;
    }
    return output_file{file{opened}, std::move(path)};
}

bool write_output(output_file output, std::string_view bytes)
{
    const int opened = descriptor(output.handle);
    struct stat opened_status;
    const bool regular = ::fstat(opened, &opened_status) == 0 && S_ISREG(opened_status.st_mode);
    const bool written = write_all(opened, bytes);
    if (!written && regular) {
        empty_file(opened);
    }
    const bool closed = ::close(opened) == 0;
    if (written && closed) {
        return true;
    }
    struct stat path_status;
    if (regular && ::lstat(output.path.c_str(), &path_status) == 0 &&
        path_status.st_dev == opened_status.st_dev && path_status.st_ino == opened_status.st_ino) {
        ::unlink(output.path.c_str());
    }
    return false;
}

void write_error(std::string_view message)
{
    write_all(STDERR_FILENO, message);
}

// A terminal belongs to the shell or the terminal program that started the
// converter and outlives it: there is never a window of its own to hold open,
// so nothing here waits.
console_facts console_state()
{
    return console_facts{false, 0};
}

void wait_for_key() {}

void end_process(int status)
{
    std::exit(status);
}

} // namespace platform
