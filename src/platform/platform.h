#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// All the converter asks of its host. One source file per host implements it;
// nothing else in the program includes a host header.
namespace platform {

struct file {
    std::intptr_t handle;
};

struct output_file {
    file handle;
    // Where the file was created, for removing it again.
    std::string path;
};

// The process command line as one string, program name first. Where the host
// keeps it only as separate arguments it is rebuilt from `arguments`: the
// program name in double quotes, then each argument behind one space.
std::string command_line(int argument_count, char** arguments);

// Opens the listing for reading. Nothing when it cannot be opened or is a
// directory. On a host whose file names are case-sensitive, a name that
// matches no file exactly is looked up again with each part of the path
// matched regardless of ASCII case.
std::optional<file> open_listing(std::string_view name);

// Reads into `buffer`: the count read, 0 at the end of the file, -1 on failure.
std::ptrdiff_t read_file(file input, std::span<char> buffer);

void close_file(file opened);

// Creates the converted file, or empties it when it exists. Its directory is
// found as for open_listing; its own name is used as it stands. Nothing when
// it cannot be created, or when it would be the listing itself.
std::optional<output_file> create_output(std::string_view name, file listing);

// Writes `bytes` and closes the file. False when anything failed; an
// incomplete regular file is then removed.
bool write_output(output_file output, std::string_view bytes);

// Writes a message to standard error, unbuffered.
void write_error(std::string_view message);

[[noreturn]] void end_process(int status);

} // namespace platform
