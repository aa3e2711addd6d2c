#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files_and_folders.h"
#include "platform/host_errors.h"

// The calls that put a new file in the place of another, relative to a
// folder held open.
namespace platform {

void close_folder(std::intptr_t handle);

// A folder held open, so that the names in it are found relative to it, and
// however long the folder's own path.
class folder {
public:
    folder() = default;
    folder(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    folder(folder&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_))
    {
        other.handle_ = -1;
    }
    folder& operator=(folder&&) = delete;
    folder(const folder&) = delete;
    folder& operator=(const folder&) = delete;
    ~folder()
    {
        if (handle_ != -1) {
            close_folder(handle_);
        }
    }

    std::intptr_t handle() const { return handle_; }
    // With its final separator; empty for the current folder.
    const std::string& path() const { return path_; }

private:
    std::intptr_t handle_ = -1;
    std::string path_;
};

struct opened_folder {
    std::optional<folder> opened;
    host_error error;
};

opened_folder open_folder(const std::string& path);

// The entry `name` of `place` itself, a link not followed.
entry_facts entry_in(const folder& place, std::string_view name);

// A new file in `place` without a name, never seen by anyone and gone with
// the process, or an error of kind not_offered where the file system has none.
opened_file create_unnamed_file(const folder& place, unsigned permissions);

// A new file `name` in `place`; an error of kind exists when the name is
// taken. Where the host can, the file is removed if the process ends before
// keep_named_file.
opened_file create_named_file(const folder& place, std::string_view name, unsigned permissions);

// Gives an unnamed new file the name `name` in `place`; an error of kind
// exists when the name is taken.
host_error name_unnamed_file(file created, const folder& place, std::string_view name);

// Takes back the host's removal of a named new file at the end of the process.
void keep_named_file(file created);

// Sets the permission bits of a regular file; nothing where the host has none.
host_error set_permissions(file opened, unsigned permissions);

// While it lives, a new file gets exactly the permission bits it is made
// with, the process's umask set aside; nothing where the host has no bits.
class exact_permissions {
public:
    exact_permissions();
    ~exact_permissions();
    exact_permissions(const exact_permissions&) = delete;
    exact_permissions& operator=(const exact_permissions&) = delete;

private:
    unsigned earlier_mask_ = 0;
};

// Puts `from` in the place of `to`, both in `place`, in one step: there is
// always either the earlier file or the new one at `to`. The step itself is
// on the disk when this returns, wherever the host can be asked to.
host_error replace_entry(const folder& place, std::string_view from, std::string_view to);

host_error remove_entry(const folder& place, std::string_view name);

// Opens `name` in `place` with the access that removing or replacing it
// needs, sharing everything, and closes it again: what the host says of it.
// Nothing where a name can be replaced whoever holds its file open (POSIX).
host_error open_for_removal(const folder& place, std::string_view name);

// Opens `name` in `place` for writing without emptying it or following a link.
// A FIFO without a reader fails at once instead of hanging the open.
opened_file open_for_writing(const folder& place, std::string_view name);

// Opens `name` in `place` to look at and lock, neither following a link nor
// waiting for a FIFO's writer.
opened_file open_to_inspect(const folder& place, std::string_view name);

enum class lock_state {
    taken,
    // Another open file holds a lock on it.
    held,
    failed,
};

struct lock_result {
    lock_state state;
    host_error error;
};

// Takes an exclusive lock on `opened` without waiting, held until the file
// is closed.
lock_result try_lock(file opened);

// Takes an exclusive lock over the whole of `opened`, open for writing,
// without waiting, of the kind that programs take by record locks (lockf,
// fcntl) and open file description locks, which the host keeps apart from
// try_lock's; held until the file is closed. Taken at once where the host
// has one kind of lock alone (Windows).
lock_result try_record_lock(file opened);

// Something that keeps the lock on `opened` held once `opened` itself is
// closed, as long as it lives; nothing where the host keeps no lock for
// other runs to see (Windows removes an unkept new file itself).
owned_file lock_keeper(file opened);

host_error empty_file(file opened);

// While set, a signal that ends the process removes `name` in `place` first.
// Only one name at a time.
void remove_on_signal(const folder& place, std::string_view name);
void keep_on_signal();

// Milliseconds from some fixed moment, never going back.
std::uint64_t steady_milliseconds();

void pause_milliseconds(unsigned milliseconds);

} // namespace platform
