#pragma once

#include <initializer_list>
#include <string_view>

// Text operations whose results are temporary strings (see temp_string.h):
// the returned view stays valid for the next 2,047 draws and is followed by
// a NUL byte, so its data() may be handed to C interfaces as it is.

// The command line after the program name and the white space behind it.
// The program name ends at the first space outside double quotes; quotes,
// inner blanks and trailing blanks of the rest are kept.
std::string_view command_tail(std::string_view command_line);

// A copy of `text` past its leading spaces; tabs and other white space stay.
// An empty text is handed back as it came, without a draw.
std::string_view trim_left(std::string_view text);

// `byte` lowered where it is A to Z, otherwise itself.
constexpr char lowered_letter(char byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// A copy of `text` with A to Z lowered; every other byte is left as it is.
std::string_view lower_copy(std::string_view text);

// The texts joined in order.
std::string_view join_strings(std::initializer_list<std::string_view> texts);

// A copy of `text` in which every occurrence of `searched`, taken from left to
// right without overlap, is replaced by `replacement`. An empty `searched`
// gives a plain copy.
std::string_view replace_all(std::string_view text, std::string_view searched,
                             std::string_view replacement);
