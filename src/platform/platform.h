#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// All the converter asks of its host. One source file per host implements it;
// nothing else in the program includes a host header.
namespace platform {

struct file {
    std::intptr_t handle;
};

// What became of writing the converted file.
enum class output_result {
    written,
    // Nothing was written: the name cannot be created or opened, leads to the
    // listing itself, or is a directory.
    cannot_open,
    // Writing, flushing or putting the file in place failed.
    cannot_write,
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

// Opens the listing for reading. Nothing when it cannot be opened or is a
// directory. On a host whose file names are case-sensitive, a name that
// matches no file exactly is looked up again with each part of the path
// matched regardless of ASCII case.
std::optional<file> open_listing(std::string_view name);

// Reads into `buffer`: the count read, 0 at the end of the file, -1 on failure.
std::ptrdiff_t read_file(file input, std::span<char> buffer);

void close_file(file opened);

// Writes `bytes` as the converted file `name`. Its directory is found as for
// open_listing; its own name is used as it stands. A regular file, existing
// or new, is written to a new file beside it and renamed over it only once it
// is complete and on the disk, so a failure or an interruption leaves the
// earlier file whole; the new one keeps the earlier one's permission bits. A
// symbolic link at the name stays, and the file it leads to is replaced. A
// device, FIFO or other special file is written directly, never replaced.
output_result write_converted_file(std::string_view name, file listing, std::string_view bytes);

// Settles what the host would otherwise do on its own before any file is
// touched: a write past the file size limit, say, fails like a full disk
// instead of ending the process without a word.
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
