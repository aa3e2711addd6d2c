#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct program_run {
    int status = -1;
    std::string standard_output;
    std::string standard_error;
};

// Runs the built converter in `directory` with `arguments` behind its name,
// standard input empty, and gathers what it wrote and its exit status.
program_run run_converter_program(const std::filesystem::path& directory,
                                  const std::vector<std::string>& arguments);

#ifndef _WIN32
// The same with every file the program writes limited to `file_size_limit`
// bytes, so that its writes fail as on a full disk.
program_run run_converter_program_with_file_size_limit(const std::filesystem::path& directory,
                                                       const std::vector<std::string>& arguments,
                                                       std::size_t file_size_limit);
#endif

#ifdef _WIN32
// The built converter, found beside the test program.
std::filesystem::path converter_program();

// Starts `program` with exactly `command_line` as its process command line.
program_run run_command_line(const std::filesystem::path& directory,
                             const std::filesystem::path& program, std::string command_line);
#endif
