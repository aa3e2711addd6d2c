#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "convert/channel_markers.h"

// The lines of a listing that nearly are a marker line, and how each
// differs from one.

// "Channel: 16" with a few stray bytes around it; any longer line is some
// other line.
inline constexpr std::size_t longest_near_miss = 40;

// Each way a near miss differs from a marker line; a line may show several.
enum near_miss_difference : unsigned {
    other_case = 1,
    blanks_around = 2,
    // No blank after the colon, one before it, or more than one.
    spacing = 4,
    leading_zero = 8,
    // A number that is no channel: 0, or 17 and above.
    no_such_channel = 16,
    byte_order_mark = 32,
    nul_byte = 64,
};

struct near_miss {
    // 1 to 16, or 0 when the number names no channel.
    int channel;
    // Counted from 1, by LF.
    std::uint64_t line_number;
    // The line's bytes without its line end.
    std::string text;
    // Bits of near_miss_difference.
    unsigned differences;
};

// The near-miss test alone, for one line's bytes without its line end:
// nothing when the line is no near miss (an exact marker line is none).
std::optional<near_miss> near_miss_of(std::string_view line, std::uint64_t line_number);
