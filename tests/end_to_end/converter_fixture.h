#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/help.h"
#include "program_runner.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"

inline const std::string converted_header = "Converted MML\r\n180\r\n";

inline const name_rules host_rules = host_name_rules();

// Follows the message when the name looks like an option, or on POSIX when
// it is missing.
inline const std::string usage = usage_line(host_rules);

// The line after a failure line for an error of the host, as the host words
// it: POSIX's strerror, or the system's message on Windows.
inline std::string reason_line([[maybe_unused]] const std::string& posix,
                               [[maybe_unused]] const std::string& windows)
{
#ifdef _WIN32
    return "  " + windows + "\r\n";
#else
    return "  " + posix + "\r\n";
#endif
}

inline const std::string no_such_file = reason_line("No such file or directory", "File not found");
inline const std::string is_a_directory = reason_line("Is a directory", "Access denied");
// Where the program expands wildcards itself, a name with one that matched
// no file.
inline const std::string no_match = "  no file matches it\r\n";

// What a run without a name writes: on Windows, most often a double click,
// the whole help.
inline const std::string no_name_message =
    "Can't open file \r\n  no listing was named\r\n" +
    (host_rules == name_rules::windows ? help_text(host_rules, "\r\n") : usage);

// A path as UTF-8 bytes with '/' between its parts, whatever the host's own
// encoding of names.
inline std::string utf8_text(const std::filesystem::path& path)
{
    const std::u8string text = path.generic_u8string();
    return {text.begin(), text.end()};
}

// Each test works in a fresh directory of its own, removed afterwards.
class ConverterProgram : public testing::Test {
protected:
    // Names are UTF-8 on every host.
    std::filesystem::path path(const std::string& name) const
    {
        return directory_ / std::u8string(name.begin(), name.end());
    }

    void write_file(const std::string& name, const std::string& bytes) const
    {
        std::ofstream stream(path(name), std::ios::binary);
        stream << bytes;
    }

    std::string read_file(const std::string& name) const { return file_bytes(path(name)); }

    bool exists(const std::string& name) const
    {
        return std::filesystem::exists(std::filesystem::symlink_status(path(name)));
    }

    // The names in the test's directory, or in one below it, as UTF-8, sorted.
    std::vector<std::string> entries(const std::string& subdirectory = "") const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path(subdirectory))) {
            names.push_back(utf8_text(entry.path().filename()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Every file and directory below the test's directory, as UTF-8 paths
    // relative to it with '/' between parts, sorted byte-wise.
    std::vector<std::string> names_on_disk() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(directory_)) {
            names.push_back(utf8_text(entry.path().lexically_relative(directory_)));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    program_run run(const std::vector<std::string>& arguments) const
    {
        program_run result = run_converter_program(directory_, arguments);
        EXPECT_EQ(result.standard_output, "") << "nothing goes to standard output";
        return result;
    }

    // Runs a conversion that must succeed and returns the converted file.
    std::string convert(const std::string& listing, const std::string& name = "song.txt") const
    {
        write_file(name, listing);
        const program_run result = run({name});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.standard_error, "");
        return read_file(name + ".mml");
    }

    scratch_directory scratch_;
    std::filesystem::path directory_ = scratch_.path();
};
