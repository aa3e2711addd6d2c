#pragma once

// What the POSIX host files share; no other part of the program includes it.
#include <sys/stat.h>

#include <cerrno>

#include "platform/files_and_folders.h"
#include "platform/host_errors.h"
#include "platform/replacement_calls.h"

namespace platform::posix {

inline int descriptor(file opened)
{
    return static_cast<int>(opened.handle);
}

inline int descriptor(const folder& place)
{
    return static_cast<int>(place.handle());
}

inline host_error last_error()
{
    return host_error{static_cast<unsigned long>(errno)};
}

// A file that an open returning `opened` gave, or the error it met.
inline opened_file opened_or_error(int opened)
{
    if (opened < 0) {
        return {{}, last_error()};
    }
    return {owned_file(file{opened}), {}};
}

inline host_error error_unless(bool succeeded)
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

inline entry_kind kind_of_mode(mode_t mode)
{
    return S_ISREG(mode) ? entry_kind::regular
        : S_ISDIR(mode)  ? entry_kind::directory
        : S_ISLNK(mode)  ? entry_kind::link
        : S_ISFIFO(mode) ? entry_kind::fifo
                         : entry_kind::special;
}

// The facts of a stat call that returned `result`.
inline entry_facts facts_from(int result, const struct stat& status)
{
    if (result != 0) {
        entry_facts facts;
        if (errno != ENOENT) {
            facts.error = last_error();
        }
        return facts;
    }
    return {kind_of_mode(status.st_mode),
            static_cast<unsigned>(status.st_uid),
            static_cast<unsigned>(status.st_mode & 07777),
            static_cast<std::uint64_t>(status.st_nlink),
            {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)},
            {},
            false};
}

// Makes every signal that ends the process remove the name set by
// remove_on_signal first.
void remove_pending_name_on_signals();

} // namespace platform::posix
