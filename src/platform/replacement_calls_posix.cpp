#include "platform/replacement_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/posix_calls.h"

namespace platform {

namespace {

using posix::descriptor;
using posix::error_unless;
using posix::last_error;
using posix::opened_or_error;
using posix::retried;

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
    // The handler was reset on entry and the signal is blocked while it
    // runs: once it returns, the signal ends the process as it would have,
    // with the status the caller expects. A fault comes again at once.
    ::raise(signal_number);
}

// Whether the default action of `signal_number` leaves the process running:
// those that stop it, continue it or are ignored.
bool default_keeps_process(int signal_number)
{
    switch (signal_number) {
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGCONT:
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
        return true;
    default:
        return false;
    }
}

} // namespace

void posix::remove_pending_name_on_signals()
{
    struct sigaction removal {};
    removal.sa_handler = remove_and_end;
    removal.sa_flags = SA_RESETHAND;
    sigemptyset(&removal.sa_mask);
    // Every signal whose default action ends the process, the real-time ones
    // and those the host adds included; the host refuses a handler for those
    // that cannot be caught, and for those its C library keeps to itself.
    // Each handler is set in the same call that tells the action it replaces,
    // and a signal the caller chose to ignore is ignored again at once: all
    // are held back meanwhile, and one that came is dropped with the ignored
    // ones, or handled once they are let through.
    sigset_t every_signal;
    sigset_t earlier_mask;
    sigfillset(&every_signal);
    ::sigprocmask(SIG_SETMASK, &every_signal, &earlier_mask);
    for (int ending = 1; ending <= SIGRTMAX; ++ending) {
        struct sigaction earlier {};
        if (!default_keeps_process(ending) && ::sigaction(ending, &removal, &earlier) == 0 &&
            earlier.sa_handler == SIG_IGN) {
            ::sigaction(ending, &earlier, nullptr);
        }
    }
    ::sigprocmask(SIG_SETMASK, &earlier_mask, nullptr);
}

void close_folder(std::intptr_t handle)
{
    ::close(static_cast<int>(handle));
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

entry_facts entry_in(const folder& place, std::string_view name)
{
    const std::string entry(name);
    struct stat status;
    const int result = ::fstatat(descriptor(place), entry.c_str(), &status, AT_SYMLINK_NOFOLLOW);
    return posix::facts_from(result, status);
}

opened_file create_unnamed_file(const folder& place, unsigned permissions)
{
#ifdef O_TMPFILE
    return opened_or_error(retried([&] {
        return ::openat(descriptor(place), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC,
                        static_cast<mode_t>(permissions));
    }));
#else
    static_cast<void>(place);
    static_cast<void>(permissions);
    return {{}, host_error{EOPNOTSUPP}};
#endif
}

opened_file create_named_file(const folder& place, std::string_view name, unsigned permissions)
{
    const std::string entry(name);
    return opened_or_error(retried([&] {
        return ::openat(descriptor(place), entry.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(permissions));
    }));
}

host_error name_unnamed_file(file created, const folder& place, std::string_view name)
{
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

// A named file here is removed by the signal handler alone.
void keep_named_file(file)
{
}

host_error set_permissions(file opened, unsigned permissions)
{
    return error_unless(retried([&] {
                            return ::fchmod(descriptor(opened), static_cast<mode_t>(permissions));
                        }) == 0);
}

exact_permissions::exact_permissions() : earlier_mask_(::umask(0))
{
}

exact_permissions::~exact_permissions()
{
    ::umask(static_cast<mode_t>(earlier_mask_));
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

// A rename replaces a name here whoever holds its file open.
host_error open_for_removal(const folder&, std::string_view)
{
    return {};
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

opened_file open_to_inspect(const folder& place, std::string_view name)
{
    const std::string entry(name);
    return opened_or_error(retried([&] {
        return ::openat(descriptor(place), entry.c_str(),
                        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    }));
}

lock_result try_lock(file opened)
{
    if (retried([&] { return ::flock(descriptor(opened), LOCK_EX | LOCK_NB); }) == 0) {
        return {lock_state::taken, {}};
    }
    return {errno == EWOULDBLOCK ? lock_state::held : lock_state::failed, last_error()};
}

lock_result try_record_lock(file opened)
{
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // Of the open file, not of the process, where the host has such locks:
    // one of the process is let go when any descriptor of the file closes.
#ifdef F_OFD_SETLK
    if (retried([&] { return ::fcntl(descriptor(opened), F_OFD_SETLK, &whole); }) == 0) {
        return {lock_state::taken, {}};
    }
    if (errno != EINVAL) {
        return {errno == EAGAIN || errno == EACCES ? lock_state::held : lock_state::failed,
                last_error()};
    }
#endif
    if (retried([&] { return ::fcntl(descriptor(opened), F_SETLK, &whole); }) == 0) {
        return {lock_state::taken, {}};
    }
    return {errno == EAGAIN || errno == EACCES ? lock_state::held : lock_state::failed,
            last_error()};
}

// A second descriptor of the same open file, which holds its lock with it.
owned_file lock_keeper(file opened)
{
    const int copy = ::fcntl(descriptor(opened), F_DUPFD_CLOEXEC, 0);
    return copy < 0 ? owned_file() : owned_file(file{copy});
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

std::uint64_t steady_milliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
        static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

void pause_milliseconds(unsigned milliseconds)
{
    timespec wanted{static_cast<time_t>(milliseconds / 1000),
                    static_cast<long>(milliseconds % 1000) * 1000000};
    while (::nanosleep(&wanted, &wanted) != 0 && errno == EINTR) {
    }
}

} // namespace platform
