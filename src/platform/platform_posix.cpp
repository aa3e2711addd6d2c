#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace platform {

namespace {

int descriptor(file opened)
{
    return static_cast<int>(opened.handle);
}

// Runs a system call again for as long as a signal interrupts it.
template <typename Call>
auto retried(Call call)
{
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) {
            return result;
        }
    }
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
    const int opened = retried([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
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
        const ssize_t written = retried([&] { return ::write(output, bytes.data(), bytes.size()); });
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Linux releases the descriptor even when close is interrupted, so it is not
// closed again; a file that matters has been flushed to the disk by then.
bool close_checked(int opened)
{
    return ::close(opened) == 0 || errno == EINTR;
}

bool same_file(const struct stat& left, const struct stat& right)
{
    return left.st_dev == right.st_dev && left.st_ino == right.st_ino;
}

// The directory part of `path` with its final slash; empty for a bare name.
std::string directory_part(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::optional<std::string> link_text(const std::string& path)
{
    for (std::size_t size = 256;; size *= 2) {
        std::string text(size, '\0');
        const ssize_t length = ::readlink(path.c_str(), text.data(), size);
        if (length < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(length) < size) {
            text.resize(static_cast<std::size_t>(length));
            return text;
        }
    }
}

// The path at the end of the chain of symbolic links that starts at `path`:
// `path` itself when it is no link. A dangling link leads to the name that it
// holds. Nothing when the chain cannot be followed to its end.
std::optional<std::string> follow_links(std::string path)
{
    // As many links as the host itself follows before giving up.
    constexpr int longest_chain = 40;
    for (int hop = 0; hop < longest_chain; ++hop) {
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0) {
            return errno == ENOENT ? std::optional<std::string>(path) : std::nullopt;
        }
        if (!S_ISLNK(status.st_mode)) {
            return path;
        }
        const std::optional<std::string> text = link_text(path);
        if (!text || text->empty()) {
            return std::nullopt;
        }
        path = text->front() == '/' ? *text : directory_part(path) + *text;
    }
    return std::nullopt;
}

// A name for the new file, in the same directory as `path`: the converted
// file's own name, cut short where needed to keep within the longest name a
// directory entry may have, then a mark saying what the file is and a part
// that differs from run to run and from attempt to attempt.
std::string temporary_path(const std::string& path, unsigned attempt)
{
    constexpr std::string_view mark = ".partial-";
    constexpr std::size_t unique_digits = 8;
    const std::string directory = directory_part(path);
    const std::size_t kept = std::min(path.size() - directory.size(),
                                      std::size_t{NAME_MAX} - mark.size() - unique_digits);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint32_t unique = static_cast<std::uint32_t>(::getpid()) * 2654435761u ^
                           static_cast<std::uint32_t>(now.tv_nsec) ^ attempt * 40503u;
    std::string name = directory + path.substr(directory.size(), kept) + std::string(mark);
    for (std::size_t digit = 0; digit < unique_digits; ++digit, unique >>= 4) {
        name += "0123456789abcdef"[unique & 15];
    }
    return name;
}

bool write_special_file(int output, std::string_view bytes)
{
    // Opened without blocking so that a FIFO without a reader cannot hang the
    // open; the writes themselves wait as usual.
    const int flags = ::fcntl(output, F_GETFL);
    const bool written = flags >= 0 && ::fcntl(output, F_SETFL, flags & ~O_NONBLOCK) == 0 &&
                         write_all(output, bytes);
    return close_checked(output) && written;
}

// Where the directory admits no new file, the existing file is rewritten in
// place; if that fails it is left empty rather than half written.
output_result write_in_place(int existing, std::string_view bytes)
{
    if (retried([&] { return ::ftruncate(existing, 0); }) != 0) {
        return output_result::cannot_open;
    }
    if (write_all(existing, bytes) && retried([&] { return ::fsync(existing); }) == 0) {
        return output_result::written;
    }
    retried([&] { return ::ftruncate(existing, 0); });
    return output_result::cannot_write;
}

// The regular file that stands at the converted file's name.
struct existing_file {
    // Open for writing.
    int descriptor;
    mode_t permissions;
};

// Writes `bytes` to a new file beside `path` and renames it over `path`.
output_result write_by_rename(const std::string& path, std::optional<existing_file> existing,
                              std::string_view bytes)
{
    // Tried under a few names, in case stray files of killed runs hold some.
    constexpr unsigned attempts = 100;
    std::string temporary;
    int opened = -1;
    for (unsigned attempt = 0; opened < 0 && attempt < attempts; ++attempt) {
        temporary = temporary_path(path, attempt);
        // A new converted file gets 0666 less the umask, as any new file does;
        // one that replaces another is private until it has the other's bits.
        opened = retried([&] {
            return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          existing ? 0600 : 0666);
        });
        if (opened < 0 && errno != EEXIST) {
            break;
        }
    }
    if (opened < 0) {
        if (existing && (errno == EACCES || errno == EPERM)) {
            return write_in_place(existing->descriptor, bytes);
        }
        return output_result::cannot_open;
    }
    const bool complete =
        (!existing ||
         retried([&] { return ::fchmod(opened, existing->permissions); }) == 0) &&
        write_all(opened, bytes) && retried([&] { return ::fsync(opened); }) == 0;
    if (close_checked(opened) && complete &&
        retried([&] { return ::rename(temporary.c_str(), path.c_str()); }) == 0) {
        return output_result::written;
    }
    retried([&] { return ::unlink(temporary.c_str()); });
    return output_result::cannot_write;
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

name_rules host_name_rules()
{
    return name_rules::posix;
}

std::string full_path(std::string_view name)
{
    return std::string(name);
}

std::vector<std::string> files_matching(std::string_view)
{
    return {};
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
    return retried([&] { return ::read(descriptor(input), buffer.data(), buffer.size()); });
}

void close_file(file opened)
{
    ::close(descriptor(opened));
}

output_result write_converted_file(std::string_view name, file listing, std::string_view bytes)
{
    const std::optional<std::string> path = follow_links(match_path_case(name, false));
    if (!path || path->back() == '/') {
        return output_result::cannot_open;
    }
    // Opened without truncation or creation, to learn what stands at the name;
    // without blocking, so that a FIFO with no reader fails at once.
    const int existing = retried([&] {
        return ::open(path->c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
    if (existing < 0) {
        return errno == ENOENT ? write_by_rename(*path, std::nullopt, bytes)
                               : output_result::cannot_open;
    }
    struct stat existing_status;
    struct stat listing_status;
    if (::fstat(existing, &existing_status) != 0 ||
        ::fstat(descriptor(listing), &listing_status) != 0 ||
        same_file(existing_status, listing_status)) {
        ::close(existing);
        return output_result::cannot_open;
    }
    if (!S_ISREG(existing_status.st_mode)) {
        return write_special_file(existing, bytes) ? output_result::written
                                                   : output_result::cannot_write;
    }
    // The permission bits only: set-user-ID and the like mean nothing on a
    // converted file, and writing it in place would have cleared them too.
    const output_result result =
        write_by_rename(*path, existing_file{existing, existing_status.st_mode & 0777}, bytes);
    ::close(existing);
    return result;
}

void prepare_process()
{
    // A write past the file size limit then fails and is reported like a full
    // disk, instead of the signal ending the process without a word.
    std::signal(SIGXFSZ, SIG_IGN);
}

void write_error(std::string_view message)
{
    write_all(STDERR_FILENO, message);
}

bool write_output(std::string_view text)
{
    return write_all(STDOUT_FILENO, text);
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
