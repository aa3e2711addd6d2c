/*
 * Walks from a folder to an entry by descriptors, so that a name changed meanwhile does not change
 * what is held. A name is opened relative to its folder's descriptor, and the facts come from
 * fstat on what was opened. The result of hold_entry then goes to enter_folder, link_of,
 * hold_open_file_link or open_held_for_reading, as its kind asks. O_PATH descriptors can be
 * neither read nor listed, so listing and reading open the same thing a second time.
 */
#include "platform/entry_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <memory>

#include "platform/posix_calls.h"

namespace platform {

namespace {

using posix::descriptor;
using posix::error_unless;
using posix::last_error;
using posix::opened_or_error;
using posix::retried;

opened_folder folder_or_error(int opened, std::string path)
{
    if (opened < 0) {
        return {std::nullopt, last_error()};
    }
    return {folder(opened, std::move(path)), {}};
}

// Whether `opened` is the file that `entry` holds.
bool same_file(int opened, const held_entry& entry)
{
    struct stat status;
    // A failed fstat counts as a different file, so the caller refuses what it cannot check.
    return ::fstat(opened, &status) == 0 &&
        posix::facts_from(0, status).identity == entry.facts.identity;
}

} // namespace

// The process's own root as the system keeps it, which is "/" itself; an
// emulator that maps "/" to a tree of its own (qemu-user's -L) leaves this
// name alone. "/" where /proc is not mounted.
opened_folder root_folder()
{
    const int root =
        retried([] { return ::open("/proc/self/root", O_PATH | O_DIRECTORY | O_CLOEXEC); });
    // Any failure of the first open leads here, and only the error of this second one is reported.
    return folder_or_error(
        root >= 0 ? root : retried([] { return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); }),
        "/");
}

opened_folder current_folder()
{
    return folder_or_error(retried([] { return ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC); }),
                           "");
}

// Held by a descriptor that opens nothing: a FIFO is not waited for, a
// device is not touched, and a link is not followed.
held_entry hold_entry(const folder& place, std::string_view name)
{
    const std::string entry(name);
    const int held = retried([&] {
        return ::openat(descriptor(place), entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    });
    if (held < 0) {
        entry_facts facts;
        // Plain absence is no error; anything else, such as EACCES, is passed on with the facts.
        if (errno != ENOENT) {
            facts.error = last_error();
        }
        return {owned_file(), facts};
    }
    owned_file owned(file{held});
    struct stat status;
    const int result = ::fstat(held, &status);
    return {std::move(owned), posix::facts_from(result, status)};
}

opened_folder copy_folder(const folder& place)
{
    return folder_or_error(::fcntl(descriptor(place), F_DUPFD_CLOEXEC, 0), place.path());
}

opened_folder usable_folder(const folder& place)
{
    return folder_or_error(retried([&] {
                               // "." is looked up from the held folder, so this opens that very
                               // folder even after a rename. Unlike the hold, it needs the right
                               // to read it.
                               return ::openat(descriptor(place), ".",
                                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                           }),
                           place.path());
}

entry_facts folder_facts(const folder& place)
{
    struct stat status;
    const int result = ::fstat(descriptor(place), &status);
    return posix::facts_from(result, status);
}

opened_folder enter_folder(const folder& place, std::string_view name, held_entry entry)
{
    // A held link is refused too: its target has to be walked first.
    if (entry.facts.kind != entry_kind::directory) {
        return {std::nullopt, host_error{ENOTDIR}};
    }
    // release() hands the descriptor on to the new folder, so that it stays open when `entry`
    // goes. Path "/" and name "usr" give "/usr/", ready for the next name.
    return {folder(descriptor(entry.held.release()), place.path() + std::string(name) + "/"), {}};
}

link_text link_of(const folder&, std::string_view, const held_entry& entry)
{
    for (std::size_t size = 256;; size *= 2) {
        std::string text(size, '\0');
        const ssize_t length = ::readlinkat(descriptor(entry.held.get()), "", text.data(), size);
        if (length < 0) {
            return {{}, last_error()};
        }
        // readlinkat cuts a long text without saying so, so a full buffer may be a cut one. A text
        // of 300 bytes fills the first 256, then fits in 512.
        if (static_cast<std::size_t>(length) < size) {
            text.resize(static_cast<std::size_t>(length));
            return {text, {}};
        }
    }
}

held_entry hold_open_file_link(const folder& place, std::string_view name, const held_entry& entry)
{
    // The process file system's own number for itself.
    constexpr long process_file_system = 0x9fa0;
    struct statfs file_system;
    if (::fstatfs(descriptor(entry.held.get()), &file_system) != 0) {
        return {owned_file(), {entry_kind::missing, 0, 0, 0, {}, last_error(), false}};
    }
    if (static_cast<long>(file_system.f_type) != process_file_system) {
        return {};
    }
    const std::string link(name);
    // Without O_NOFOLLOW the host itself goes through the link to the open file; O_PATH keeps a
    // pipe there from being waited for.
    const int held =
        retried([&] { return ::openat(descriptor(place), link.c_str(), O_PATH | O_CLOEXEC); });
    if (held < 0) {
        return {};
    }
    owned_file owned(file{held});
    struct stat status;
    const int result = ::fstat(held, &status);
    return {std::move(owned), posix::facts_from(result, status)};
}

folder_entries entries_in(const folder& place, const std::function<bool(std::string_view)>& kept)
{
    const int opened = retried(
        [&] { return ::openat(descriptor(place), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (opened < 0) {
        return {false, {}, last_error()};
    }
    // From here closedir closes the descriptor too. If fdopendir fails, it is still ours to close,
    // after errno has been saved.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(opened), ::closedir);
    if (!listing) {
        const host_error error = last_error();
        ::close(opened);
        return {false, {}, error};
    }
    folder_entries found;
    found.opened = true;
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart.
        // `kept` may have changed it since the last round.
        errno = 0;
        const dirent* entry = ::readdir(listing.get());
        if (!entry) {
            found.error = error_unless(errno == 0);
            return found;
        }
        if (kept(entry->d_name)) {
            found.names.emplace_back(entry->d_name);
        }
    }
}

// Through /proc, the very file held; where /proc is not mounted, the name
// again, and only if it still names that file.
opened_file open_held_for_reading(const folder& place, std::string_view name,
                                  const held_entry& entry)
{
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor(entry.held.get()));
    const int opened =
        retried([&] { return ::open(self.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC); });
    // Only ENOENT leads on to the name; any other failure, such as a refused right to read, is
    // final.
    if (opened >= 0 || errno != ENOENT) {
        return opened_or_error(opened);
    }
    const std::string again(name);
    opened_file listing = opened_or_error(retried([&] {
        return ::openat(descriptor(place), again.c_str(),
                        O_RDONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    }));
    // Checked after opening, on the descriptor to be read, so a file swapped in under the name is
    // reported as missing.
    if (listing.opened && !same_file(descriptor(listing.opened.get()), entry)) {
        return {{}, host_error{ENOENT}};
    }
    return listing;
}

} // namespace platform
