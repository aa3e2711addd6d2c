#pragma once

#include <cstddef>
#include <string_view>

// The byte rules of a channel listing that more than one part of the reader
// depends on.

// Editors that save "UTF-8 with BOM" put these bytes first; they belong to
// no line.
inline constexpr std::string_view byte_order_mark_bytes = "\xEF\xBB\xBF";

// What a marker line holds before its channel number.
inline constexpr std::string_view marker_prefix = "Channel: ";

// The first Ctrl-Z ends the data; nothing after it is ever read.
inline constexpr char end_of_data = 0x1A;

// A line buffer of 65,536 bytes holds at most this many bytes of a line, its
// LF included; a longer line is read as several pieces, each a line of its own.
inline constexpr std::size_t longest_piece = 65535;

// The longest text that settles whether a piece is a marker line:
// "Channel: 16" and CR LF.
inline constexpr std::size_t settling_length = 13;

// The most bytes that settle whether a marker line follows an LF: the LF and
// the text behind it.
inline constexpr std::size_t marker_lookahead = settling_length + 1;
