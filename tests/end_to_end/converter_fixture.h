#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/name_rules.h"
#include "program_runner.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"
#include "support/utf8_paths.h"

inline const std::string converted_header = "Converted MML\r\n180\r\n";

// Every text the program shows is written out here as the user reads it,
// so that a wrong text fails the tests.
#ifdef _WIN32
inline constexpr name_rules host_rules = name_rules::windows;
#else
inline constexpr name_rules host_rules = name_rules::posix;
#endif

// Follows the message when the name looks like an option, or on POSIX when
// it is missing.
inline const std::string usage = host_rules == name_rules::windows
    ? "usage: chan2mml LISTING... (each gives LISTING.mml beside it, in lower case; see "
      "how-to-use.txt)\r\n"
    : "usage: chan2mml LISTING... (each gives LISTING.mml beside it, in lower case; see man "
      "chan2mml)\r\n";

// The host's text files end their lines in LF, or on Windows in CR LF.
inline const std::string output_line_end = host_rules == name_rules::windows ? "\r\n" : "\n";

// `text` with each LF as the host's text files end their lines.
inline std::string host_lines(const std::string& text)
{
    std::string lines;
    for (const char byte : text) {
        lines += byte == '\n' ? output_line_end : std::string(1, byte);
    }
    return lines;
}

// The help as each host gives it, lines ending in LF: the options and exit
// statuses are the same on both.
inline const std::string options_and_statuses =
    "Options:\n"
    "  --midi     also write each listing's music as a MIDI file beside its\n"
    "             converted file: Song.TXT gives song.txt.mid too\n"
    "  --check    for each listing named after it, tell which channels it has\n"
    "             and why any is missing, and the slips in its note text;\n"
    "             convert nothing\n"
    "  --help     show this help\n"
    "  --version  show the version and the licence\n"
    "  --         the names after it are listings, whatever they look like\n"
    "\n"
    "Exit status:\n"
    "  0  every listing converted; with --check, no trouble found\n"
    "  1  a listing or its converted file could not be opened, read or written\n"
    "  2  with --check, a line nearly is a marker line, the file is no listing\n"
    "     or a track holds a slip\n"
    "\n";

inline const std::string posix_help =
    "usage: chan2mml LISTING...\n"
    "   or: chan2mml --midi LISTING...\n"
    "   or: chan2mml --check LISTING...\n"
    "Converts each channel listing into an MML file: the line after the marker\n"
    "line \"Channel: 1\" to \"Channel: 16\" becomes track A to P.\n"
    "The converted file goes beside its listing, under the listing's name in\n"
    "lower case with \".mml\" appended: Song.TXT gives song.txt.mml.\n"
    "\n" +
    options_and_statuses + "More in the manual: man chan2mml\n";

inline const std::string windows_help =
    "usage: chan2mml LISTING...\n"
    "   or: chan2mml --midi LISTING...\n"
    "   or: chan2mml --check LISTING...\n"
    "Converts each channel listing into an MML file: the line after the marker\n"
    "line \"Channel: 1\" to \"Channel: 16\" becomes track A to P.\n"
    "The converted file goes beside its listing, under the listing's name in\n"
    "lower case with \".mml\" appended: Song.TXT gives song.txt.mml.\n"
    "Drop one or more listings onto chan2mml.exe in Explorer, or name them\n"
    "in cmd or PowerShell: chan2mml.exe song.txt\n"
    "\n" +
    options_and_statuses + "More in how-to-use.txt, beside chan2mml.exe.\n";

// The help this host gives, in the host's line ends.
inline const std::string host_help =
    host_lines(host_rules == name_rules::windows ? windows_help : posix_help);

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
inline const std::string no_name_message = "Can't open file \r\n  no listing was named\r\n" +
    (host_rules == name_rules::windows ? host_help : usage);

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
