#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "convert/channel_markers.h"

// The lines of a listing that nearly are a marker line, and how each
// differs from one.

// "Channel: 16" with a few stray bytes around it: only this many bytes of
// a line are looked at, so a longer line is a near miss where its first
// bytes say so.
inline constexpr std::size_t longest_near_miss = 40;

// Each way a near miss differs from a marker line; a line may show several.
enum near_miss_difference : std::uint32_t {
    other_case = 1u << 0,
    blanks_around = 1u << 1,
    cr_before = 1u << 2,
    cr_after = 1u << 3,
    in_quotes = 1u << 4,
    short_word = 1u << 5,
    no_colon = 1u << 6,
    blank_before_colon = 1u << 7,
    // No blank after the colon, more than one, or a tab.
    spacing = 1u << 8,
    sign_before_number = 1u << 9,
    leading_zero = 1u << 10,
    number_in_words = 1u << 11,
    // A number that is no channel: 0, or 17 and above.
    no_such_channel = 1u << 12,
    colon_after_number = 1u << 13,
    stop_after_number = 1u << 14,
    words_after_number = 1u << 15,
    byte_order_mark = 1u << 16,
    nul_byte = 1u << 17,
    // A marker line that a CR inside the line hides: the CR does not end
    // the line, so the marker stands inside it.
    cr_inside_line = 1u << 18,
};

struct near_miss {
    // 1 to 16, or 0 when the number names no channel.
    int channel;
    // Counted from 1, by LF.
    std::uint64_t line_number;
    // The line's first bytes without its line end, at most
    // longest_near_miss of them.
    std::string text;
    // Whether the line is longer than `text`.
    bool cut;
    // Bits of near_miss_difference.
    std::uint32_t differences;
    // For cr_inside_line: how many CRs of the line stand before the marker,
    // so that an editor that ends lines at each CR shows it that many lines
    // further on; 0 when the marker starts the line.
    std::uint64_t lines_into = 0;
};

// The near-miss test alone, for one line's bytes without its line end:
// nothing when the line is no near miss (an exact marker line is none).
// Looks at the line's first longest_near_miss bytes, and for a CR inside
// the line at what follows each CR.
std::optional<near_miss> near_miss_of(std::string_view line, std::uint64_t line_number);
