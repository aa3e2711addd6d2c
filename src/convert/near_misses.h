#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/channel_markers.h"
#include "convert/listing_reader.h"

// Why a channel is missing from a converted file: the lines of the listing
// that nearly are a marker line, and whether the file looks like a listing
// at all. Read in a pass of its own, only once a conversion has shown that
// some channel is missing, so the conversion itself never pays for it.

enum class listing_kind {
    text,
    // No bytes before the end of the data.
    empty,
    // A NUL in the first bytes, or no line end in the first 64 KiB: more
    // likely a picture or an archive than a listing.
    not_text,
};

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

struct near_miss_report {
    listing_kind kind;
    // In the order of the listing, at most `most_each` for each channel and
    // as many that name no channel.
    std::vector<near_miss> near_misses;
};

// Near misses of the `missing` channels' marker lines, and of marker lines
// of no channel, up to the end of the data; nothing when a read failed.
std::optional<near_miss_report> find_near_misses(const listing_source& source, channel_set missing,
                                                 std::size_t most_each = 3);

// The near-miss test alone, for one line's bytes without its line end:
// nothing when the line is no near miss (an exact marker line is none).
std::optional<near_miss> near_miss_of(std::string_view line, std::uint64_t line_number);
