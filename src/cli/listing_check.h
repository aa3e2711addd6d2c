#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/explanation.h"
#include "platform/files_and_folders.h"

// --check: what a listing holds and why a channel is missing, on standard
// output, with no file written.

// The option that makes the names after it listings to check.
inline constexpr std::string_view check_option = "--check";

// The exit status of --check when a listing tells of a near miss or a
// cause; 1 stays for a listing that cannot be opened or read.
inline constexpr int trouble_status = 2;

// The report on one listing, `name` as messages show it, each line ending
// in `line_end`: whether any channel is found and why none is, the channels
// found on their marker lines, then what was found amiss, line by line.
std::string check_report(std::string_view name, const listing_explanation& explanation,
                         std::string_view line_end);

// One line of the report, in the form editors and terminals link to a
// line: "NAME:LINE: words" for a line of the listing (`line` from 1),
// "NAME:LINE:COLUMN: words" for a place in it (`column` from 1), "NAME:
// words" for the file as a whole (`line` 0).
std::string report_line(std::string_view name, std::uint64_t line, std::string_view words,
                        std::size_t column = 0);

// Reads `input` to its end, or until every channel is found, and writes its
// report. Returns the exit status for this listing: 0, trouble_status, or 1
// after a message on standard error when it cannot be read or the report
// cannot be written.
int check_opened_listing(const std::string& name, platform::file input);

// The status of a run from those of two listings: a failure outweighs
// trouble, which outweighs none.
int worse_status(int first, int second);
