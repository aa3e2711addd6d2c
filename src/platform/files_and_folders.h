#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_errors.h"

// What stands at a name, what a folder holds, and reading and writing open
// files. Paths are UTF-8, in the form the host's file calls take.
namespace platform {

enum class entry_kind {
    missing,
    regular,
    directory,
    // Never seen where the host follows links itself (Windows).
    link,
    fifo,
    // A device, socket or other special file.
    special,
};

// What tells two files apart: a file system and a file in it.
struct file_identity {
    std::uint64_t device = 0;
    std::uint64_t number = 0;

    bool operator==(const file_identity&) const = default;
};

struct entry_facts {
    entry_kind kind = entry_kind::missing;
    // The owner's user number and the mode bits (permissions, set-user-ID,
    // set-group-ID, sticky); 0 where the host has none.
    unsigned owner = 0;
    unsigned mode = 0;
    std::uint64_t links = 0;
    file_identity identity;
    // Set when the host could not say; a missing entry is no error.
    host_error error;
    // Marked read-only apart from the mode bits, as Windows marks a file;
    // never where the host has no such mark (POSIX).
    bool read_only = false;
};

// The entry `path` itself, a link not followed; learned without opening it
// for writing, which a lease on the file (held by file servers) would break.
entry_facts entry_at(std::string_view path);

// The folder `path` ("" for the current one), links followed.
entry_facts folder_at(std::string_view path);

// The open file's own facts.
entry_facts facts_of(file opened);

// The user number the process acts as; 0 where the host has none.
unsigned user_number();

struct folder_entries {
    // False when the folder could not be opened for listing at all.
    bool opened = false;
    std::vector<std::string> names;
    // Why the folder could not be opened, or why its listing broke off.
    host_error error;
};

// The names in folder `path` ("" for the current one), "." and ".." among
// them where the host lists them, in no set order.
folder_entries entries_of(std::string_view path);

struct link_text {
    std::string text;
    host_error error;
};

link_text read_link(std::string_view path);

// Opens `path` for reading; a directory is refused with the host's error
// for one.
opened_file open_for_reading(std::string_view path);

struct read_result {
    // The count read, 0 at the end of the file, -1 on failure.
    std::ptrdiff_t count;
    host_error error;
};

read_result read_file(file input, std::span<char> buffer);

// Makes the next read start at the first byte again; fails on a pipe, a FIFO
// or another file that can be read only once.
host_error read_from_start(file input);

host_error write_file(file output, std::string_view bytes);

// Returns once everything written to `output` is on the disk.
host_error flush_file(file output);

// The full path the host makes of `name` against the current directory
// (for "C:", against that drive's). Where every file call resolves a
// relative name itself (POSIX), the name as it is.
std::string full_path(std::string_view name);

// The name of the existing file at `path` as its folder holds it: the long
// name where `path` ends in the short form (8.3: "MY_S~00T.TXT"). Empty
// where the host has no short names (POSIX), or cannot tell.
std::string long_entry_name(std::string_view path);

struct folder_file {
    std::string name;
    // Marked hidden or as the system's own, which Explorer and dir do not
    // show.
    bool hidden;
};

// The files, not folders, in the folder that holds `name`, whatever its last
// part, in no set order. Nothing where the shell expands wildcards before the
// program starts (POSIX): there a name is never a pattern.
std::vector<folder_file> files_in_folder_of(std::string_view name);

} // namespace platform
