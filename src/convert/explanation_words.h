#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/explanation.h"

// The words both fronts show for an explanation, so that the command line
// and the page say the same.

// One thing the explanation tells: the line of the listing it is about, 0
// for the file as a whole, and its words.
struct told_line {
    std::uint64_t line;
    std::string words;
    // Whether it names a channel found, rather than something amiss.
    bool channel_found = false;
};

// Everything the explanation tells, a line each: whether any channel is
// found and the cause where none is, each channel found, then what was
// found amiss in the order of the listing.
std::vector<told_line> told_lines(const listing_explanation& explanation);

// How a near miss differs, a few words for each bit of near_miss_difference
// it holds, in the order of the bits.
std::vector<std::string_view> difference_words(std::uint32_t differences);

// A line's bytes as plain ASCII: a byte outside printable ASCII as its name
// or value in angle brackets, so that a terminal shows every one.
std::string shown_bytes(std::string_view text);
