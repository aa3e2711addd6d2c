#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include <utility>

// All the converter asks of its host. One source file per host implements it;
// nothing else in the program includes a host header. Calls that can fail
// return what the host said (a host_error); they never print.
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

// What the replacement does about an error, in the host's terms.
enum class error_kind {
    other,
    // The name is taken already.
    exists,
    // The folder or the file refuses this user.
    access_denied,
    // The file system offers no unnamed files.
    not_offered,
};

error_kind kind_of(host_error error);

// Whether the same call may work a little later: where another program can
// hold a file for a moment (an editor, a virus scanner, a sync tool) and the
// host refuses to replace or open it meanwhile.
bool may_pass(host_error error);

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

// The process command line as one string, program name first. Where the host
// keeps it only as separate arguments it is rebuilt from `arguments`: the
// program name in double quotes, then each argument behind one space.
std::string command_line(int argument_count, char** arguments);

// The host's file-name rules: whether the command line reaches the program
// as one string that the program splits itself, and what a name may hold.
enum class name_rules {
    posix,
    windows,
};

name_rules host_name_rules();

// The full path the host makes of `name` against the current directory
// (for "C:", against that drive's). Where every file call resolves a
// relative name itself (POSIX), the name as it is.
std::string full_path(std::string_view name);

// The names of the files, not folders, in the folder of `pattern` that the
// last part of `pattern` matches by the host's own wildcard rules, in no set
// order. Nothing where the shell expands wildcards before the program starts
// (POSIX): there a name is never a pattern.
std::vector<std::string> files_matching(std::string_view pattern);

struct opened_listing {
    owned_file opened;
    // The path opened: `typed` or `lowered` itself, or where names are
    // case-sensitive and neither names a file, `lowered` with each part
    // matched to an entry regardless of ASCII case. Always as long as
    // `lowered`, which it differs from in the case of letters only.
    std::string path;
    host_error error;
};

// Opens the listing for reading: the name as typed when an entry has exactly
// that name, otherwise the lowered name, then the lowered name matched part by
// part regardless of case. A directory is no listing.
opened_listing open_listing(std::string_view typed, std::string_view lowered);

struct read_result {
    // The count read, 0 at the end of the file, -1 on failure.
    std::ptrdiff_t count;
    host_error error;
};

read_result read_file(file input, std::span<char> buffer);

// Closes a file whose last writes may only fail now.
host_error close_checked(file opened);

host_error write_file(file output, std::string_view bytes);

// Returns once everything written to `output` is on the disk.
host_error flush_file(file output);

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

// What stands at the converted file's name, once any chain of links is
// followed: learned without opening it for writing, which a lease on the file
// (held by file servers) would break.
enum class target_kind {
    missing,
    regular,
    // A device, FIFO or other special file, written directly.
    special,
};

// Why the program itself refuses the converted file's name.
enum class refusal {
    none,
    leads_to_listing,
    // In a sticky folder that others may write to, the host refuses to let a
    // plain redirection follow another user's link, or open another user's
    // FIFO or file there; so does the converter.
    other_users_link,
    other_users_fifo,
    other_users_file,
};

struct output_target {
    target_kind kind = target_kind::missing;
    // The folder of the entry at the end of the chain, and the entry's name.
    std::string folder_path;
    std::string entry_name;
    // Those of the regular file there.
    unsigned permissions = 0;
    refusal refused = refusal::none;
    host_error error;
};

// Follows the links at `path`, each within the folder that holds it.
output_target find_output_target(std::string_view path, file listing);

struct opened_folder {
    std::optional<folder> opened;
    host_error error;
};

opened_folder open_folder(const std::string& path);

// A new file in `place` without a name, never seen by anyone and gone with
// the process, or an error of kind not_offered where the file system has none.
opened_file create_unnamed_file(const folder& place, unsigned permissions);

// A new file `name` in `place`; an error of kind exists when the name is
// taken. Where the host can, the file is removed if the process ends before
// keep_new_file.
opened_file create_named_file(const folder& place, std::string_view name, unsigned permissions);

// Makes a new file stay beyond the process: an unnamed one gets `name`, a
// named one loses its removal at the end of the process.
host_error keep_new_file(file created, bool unnamed, const folder& place, std::string_view name);

// Sets the permission bits of a regular file; nothing where the host has none.
host_error set_permissions(file opened, unsigned permissions);

// Puts `from` in the place of `to`, both in `place`, in one step: there is
// always either the earlier file or the new one at `to`. The step itself is
// on the disk when this returns, wherever the host can be asked to.
host_error replace_entry(const folder& place, std::string_view from, std::string_view to);

host_error remove_entry(const folder& place, std::string_view name);

// Opens `name` in `place` for writing without emptying it or following a link.
// A FIFO without a reader fails at once instead of hanging the open.
opened_file open_for_writing(const folder& place, std::string_view name);

// Waits until no other process holds a lock on `opened`, then holds one
// itself until the file is closed.
host_error lock_exclusively(file opened);

host_error empty_file(file opened);

// While set, a signal that ends the process removes `name` in `place` first.
// Only one name at a time.
void remove_on_signal(const folder& place, std::string_view name);
void keep_on_signal();

// A number that differs from process to process and from call to call.
std::uint32_t varying_number();

void pause_milliseconds(unsigned milliseconds);

// Settles what the host would otherwise do on its own before any file is
// touched: standard streams that are closed at start point nowhere instead
// of at the first file opened; a write past the file size limit, or to a pipe
// whose reader has gone, fails like any write instead of ending the process
// without a word; the signals that end a run remove its new file first.
void prepare_process();

// Writes a message to standard error, unbuffered. On a console it shows the
// UTF-8 text as the characters it stands for.
void write_error(std::string_view message);

// Writes `text` to standard output, unbuffered, shown on a console as
// write_error shows it. False when it could not all be written.
bool write_output(std::string_view text);

struct console_facts {
    // Standard error writes to a console, not to a file or pipe.
    bool error_on_console;
    // The processes attached to this process's console, itself included;
    // 0 when it has none.
    std::size_t attached_processes;
};

console_facts console_state();

// Waits until a key is pressed in this process's console. Returns at once
// when the console can give no input.
void wait_for_key();

[[noreturn]] void end_process(int status);

} // namespace platform
