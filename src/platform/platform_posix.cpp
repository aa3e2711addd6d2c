#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace platform {

namespace {

int descriptor(file opened)
{
    return static_cast<int>(opened.handle);
}

int descriptor(const folder& place)
{
    return static_cast<int>(place.handle());
}

host_error last_error()
{
    return host_error{static_cast<unsigned long>(errno)};
}

host_error error_unless(bool succeeded)
{
    return succeeded ? host_error{} : last_error();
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
// matches regardless of case.
std::string match_path_case(std::string_view path)
{
    std::string matched;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part.empty() || part == "." || part == ".." ||
            entry_exists(matched + std::string(part))) {
            matched += part;
        } else {
            matched += find_ignoring_case(matched, part).value_or(std::string(part));
        }
        if (slash == std::string_view::npos) {
            break;
        }
        matched += '/';
        path.remove_prefix(slash + 1);
    }
    return matched;
}

opened_listing open_for_reading(const std::string& path)
{
    const int opened = retried([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
    if (opened < 0) {
        return {{}, path, last_error()};
    }
    owned_file listing(file{opened});
    struct stat status;
    if (::fstat(opened, &status) != 0) {
        return {{}, path, last_error()};
    }
    if (S_ISDIR(status.st_mode)) {
        return {{}, path, host_error{EISDIR}};
    }
    return {std::move(listing), path, {}};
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

// The host's protections for sticky folders at their strictest: another
// user's link is not followed in a sticky folder that everyone may write to,
// and another user's FIFO or file is not opened in one that the group or
// everyone may write to, unless the folder's owner owns it too.
refusal shared_folder_refusal(const struct stat& entry, const std::string& path)
{
    const std::string directory = directory_part(path);
    struct stat holder;
    if (::stat(directory.empty() ? "." : directory.c_str(), &holder) != 0 ||
        (holder.st_mode & S_ISVTX) == 0 || entry.st_uid == ::geteuid() ||
        entry.st_uid == holder.st_uid) {
        return refusal::none;
    }
    if (S_ISLNK(entry.st_mode)) {
        return (holder.st_mode & S_IWOTH) != 0 ? refusal::other_users_link : refusal::none;
    }
    if ((holder.st_mode & (S_IWOTH | S_IWGRP)) == 0) {
        return refusal::none;
    }
    return S_ISFIFO(entry.st_mode)  ? refusal::other_users_fifo
           : S_ISREG(entry.st_mode) ? refusal::other_users_file
                                    : refusal::none;
}

// In its own buffer, since a signal handler may read it at any moment.
struct signal_removal {
    std::atomic<int> folder{-1};
    char name[NAME_MAX + 1];
};

signal_removal pending_removal;
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads it");

extern "C" void remove_and_end(int signal_number)
{
    const int place = pending_removal.folder.load();
    if (place != -1) {
        ::unlinkat(place, pending_removal.name, 0);
    }
    // The handler was reset on entry: once it returns, the signal ends the
    // process as it would have, with the status the caller expects.
    ::raise(signal_number);
}

} // namespace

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
    default:
        return error_kind::other;
    }
}

// Nothing here holds a file against replacement; a refusal stays.
bool may_pass(host_error)
{
    return false;
}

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

opened_listing open_listing(std::string_view typed, std::string_view lowered)
{
    if (typed != lowered) {
        opened_listing exact = open_for_reading(std::string(typed));
        if (exact.opened || exact.error.code != ENOENT) {
            return exact;
        }
    }
    opened_listing listing = open_for_reading(std::string(lowered));
    if (listing.opened || listing.error.code != ENOENT) {
        return listing;
    }
    const std::string matched = match_path_case(lowered);
    return matched == lowered ? std::move(listing) : open_for_reading(matched);
}

read_result read_file(file input, std::span<char> buffer)
{
    const ssize_t count =
        retried([&] { return ::read(descriptor(input), buffer.data(), buffer.size()); });
    return {count, error_unless(count >= 0)};
}

void close_file(file opened)
{
    ::close(descriptor(opened));
}

// Linux releases the descriptor even when close is interrupted, so it is not
// closed again; a file that matters has been flushed to the disk by then.
host_error close_checked(file opened)
{
    return error_unless(::close(descriptor(opened)) == 0 || errno == EINTR);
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

host_error flush_file(file output)
{
    return error_unless(retried([&] { return ::fsync(descriptor(output)); }) == 0);
}

void close_folder(std::intptr_t handle)
{
    ::close(static_cast<int>(handle));
}

output_target find_output_target(std::string_view name, file listing)
{
    // As many links as the host itself follows before giving up.
    constexpr int longest_chain = 40;
    std::string path(name);
    output_target target;
    struct stat status;
    bool found = true;
    for (int hop = 0;; ++hop) {
        if (path.empty() || path.back() == '/') {
            target.error = host_error{EISDIR};
            return target;
        }
        if (::lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT) {
                target.error = last_error();
                return target;
            }
            found = false;
            break;
        }
        if ((target.refused = shared_folder_refusal(status, path)) != refusal::none) {
            return target;
        }
        if (!S_ISLNK(status.st_mode)) {
            break;
        }
        const std::optional<std::string> text = link_text(path);
        if (hop == longest_chain || !text || text->empty()) {
            target.error = host_error{static_cast<unsigned long>(text ? ELOOP : errno)};
            return target;
        }
        path = text->front() == '/' ? *text : directory_part(path) + *text;
    }
    target.folder_path = directory_part(path);
    target.entry_name = path.substr(target.folder_path.size());
    if (!found) {
        return target;
    }
    struct stat listing_status;
    if (S_ISDIR(status.st_mode)) {
        target.error = host_error{EISDIR};
    } else if (::fstat(descriptor(listing), &listing_status) == 0 &&
               same_file(status, listing_status)) {
        target.refused = refusal::leads_to_listing;
    } else if (S_ISREG(status.st_mode)) {
        target.kind = target_kind::regular;
        // The permission bits only: set-user-ID and the like mean nothing on
        // a converted file.
        target.permissions = status.st_mode & 0777;
    } else {
        target.kind = target_kind::special;
    }
    return target;
}

opened_folder open_folder(const std::string& path)
{
    const int opened = retried([&] {
        return ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    });
    if (opened < 0) {
        return {std::nullopt, last_error()};
    }
    return {folder(opened, path), {}};
}

opened_file create_unnamed_file(const folder& place, unsigned permissions)
{
#ifdef O_TMPFILE
    const int opened = retried([&] {
        return ::openat(descriptor(place), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC,
                        static_cast<mode_t>(permissions));
    });
    if (opened < 0) {
        return {{}, last_error()};
    }
    return {owned_file(file{opened}), {}};
#else
    static_cast<void>(place);
    static_cast<void>(permissions);
    return {{}, host_error{EOPNOTSUPP}};
#endif
}

opened_file create_named_file(const folder& place, std::string_view name, unsigned permissions)
{
    const std::string entry(name);
    const int opened = retried([&] {
        return ::openat(descriptor(place), entry.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(permissions));
    });
    if (opened < 0) {
        return {{}, last_error()};
    }
    return {owned_file(file{opened}), {}};
}

host_error keep_new_file(file created, bool unnamed, const folder& place, std::string_view name)
{
    if (!unnamed) {
        return {};
    }
    const std::string entry(name);
    // Through /proc, which needs no privilege, unlike linking the descriptor
    // itself; that is the way left where /proc is not mounted.
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor(created));
    if (retried([&] {
            return ::linkat(AT_FDCWD, self.c_str(), descriptor(place), entry.c_str(),
                            AT_SYMLINK_FOLLOW);
        }) == 0) {
        return {};
    }
    if (errno != ENOENT) {
        return last_error();
    }
    return error_unless(retried([&] {
                            return ::linkat(descriptor(created), "", descriptor(place),
                                            entry.c_str(), AT_EMPTY_PATH);
                        }) == 0);
}

host_error set_permissions(file opened, unsigned permissions)
{
    return error_unless(
        retried([&] { return ::fchmod(descriptor(opened), static_cast<mode_t>(permissions)); }) ==
        0);
}

host_error replace_entry(const folder& place, std::string_view from, std::string_view to)
{
    const std::string source(from);
    const std::string target(to);
    if (retried([&] {
            return ::renameat(descriptor(place), source.c_str(), descriptor(place), target.c_str());
        }) != 0) {
        return last_error();
    }
    // The rename is in the folder, which is flushed on its own.
    return error_unless(retried([&] { return ::fsync(descriptor(place)); }) == 0);
}

host_error remove_entry(const folder& place, std::string_view name)
{
    const std::string entry(name);
    return error_unless(retried([&] { return ::unlinkat(descriptor(place), entry.c_str(), 0); }) ==
                        0);
}

opened_file open_for_writing(const folder& place, std::string_view name)
{
    const std::string entry(name);
    const int opened = retried([&] {
        return ::openat(descriptor(place), entry.c_str(),
                        O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    });
    if (opened < 0) {
        return {{}, last_error()};
    }
    owned_file output(file{opened});
    // The writes themselves wait as usual.
    const int flags = ::fcntl(opened, F_GETFL);
    if (flags < 0 || ::fcntl(opened, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return {{}, last_error()};
    }
    return {std::move(output), {}};
}

host_error lock_exclusively(file opened)
{
    return error_unless(retried([&] { return ::flock(descriptor(opened), LOCK_EX); }) == 0);
}

host_error empty_file(file opened)
{
    return error_unless(retried([&] { return ::ftruncate(descriptor(opened), 0); }) == 0);
}

void remove_on_signal(const folder& place, std::string_view name)
{
    pending_removal.folder.store(-1);
    const std::size_t size = std::min(name.size(), sizeof pending_removal.name - 1);
    std::memcpy(pending_removal.name, name.data(), size);
    pending_removal.name[size] = '\0';
    pending_removal.folder.store(descriptor(place));
}

void keep_on_signal()
{
    pending_removal.folder.store(-1);
}

std::uint32_t varying_number()
{
    static std::uint32_t calls = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint32_t>(::getpid()) * 2654435761u ^
           static_cast<std::uint32_t>(now.tv_nsec) ^ ++calls * 40503u;
}

void pause_milliseconds(unsigned milliseconds)
{
    timespec wanted{static_cast<time_t>(milliseconds / 1000),
                    static_cast<long>(milliseconds % 1000) * 1000000};
    while (::nanosleep(&wanted, &wanted) != 0 && errno == EINTR) {
    }
}

void prepare_process()
{
    // A standard stream closed at start would be the first file opened: a
    // message meant for standard error would land in the converted file.
    // Where not even /dev/null opens, no file is safe to open: the run ends
    // at once, with nothing touched and nowhere to say why.
    for (int stream = 0; stream <= 2; ++stream) {
        if (::fcntl(stream, F_GETFD) < 0 && errno == EBADF &&
            ::open("/dev/null", O_RDWR) != stream) {
            std::_Exit(1);
        }
    }
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction removal {};
    removal.sa_handler = remove_and_end;
    removal.sa_flags = SA_RESETHAND;
    sigemptyset(&removal.sa_mask);
    for (const int ending : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction earlier {};
        // A signal the caller chose to ignore stays ignored.
        if (::sigaction(ending, nullptr, &earlier) == 0 && earlier.sa_handler != SIG_IGN) {
            ::sigaction(ending, &removal, nullptr);
        }
    }
}

void write_error(std::string_view message)
{
    write_file(file{STDERR_FILENO}, message);
}

bool write_output(std::string_view text)
{
    return !write_file(file{STDOUT_FILENO}, text);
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
