#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The conversion written as plainly as possible, as the reference that the
// program is checked against: sixteen passes over the whole listing, each
// from its first line, with no shortcut of any kind.
namespace naive_model {

// The note text rewritten ("#" to "+", ties folded) and lowered.
std::string written_note(std::string_view note_text);

// The command line after the program name and the white space behind it.
std::string command_tail(std::string_view command_line);

// The converted file for `listing`.
std::string convert(std::string_view listing);

// The line of each channel's first marker line, counted from 1 by LF, at
// index channel - 1; 0 for a channel without one.
std::vector<std::uint64_t> marker_lines(std::string_view listing);

} // namespace naive_model
