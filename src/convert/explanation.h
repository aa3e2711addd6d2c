#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/channel_markers.h"
#include "convert/listing_reader.h"
#include "convert/marker_search.h"
#include "convert/near_misses.h"

// Why a channel is missing from a converted file, for both fronts: which
// channels a listing has and where, the lines that nearly are the marker
// line of a missing one, and what about the file as a whole keeps its
// channels from being found. It reads the listing through the conversion's
// own reader and its walk from marker to note (marker_walk), so the channels
// it finds and their lines are the conversion's; what it adds is the
// near-miss test, given only the lines that its prefilter
// (near_miss_search.h) lets through.

// What about the whole file keeps every channel from being found.
enum class file_cause {
    none,
    // No bytes at all, or a byte-order mark alone.
    empty,
    // Two bytes a character, with or without a byte-order mark.
    utf16_little_endian,
    utf16_big_endian,
    // CRs and no LF: the whole file reads as one line.
    cr_only_line_ends,
    // A NUL among the first bytes and no near miss: more likely a picture,
    // an archive or a program than a listing.
    not_text,
    // The data ends at a Ctrl-Z (end_mark_line) with more behind it.
    ends_at_mark,
};

// Line numbers count from 1, by LF, over the whole file.
struct found_channel {
    std::uint64_t marker_line;
    std::uint64_t note_line;
    // The note text as the converted file holds it (converted_note_text).
    std::string track_text;
};

struct channel_explanation {
    // Nothing for a missing channel.
    std::optional<found_channel> found;
    // A found channel whose marker line ends the data: its note is empty.
    bool note_missing = false;
    // The first later marker line of a found channel, which is ignored.
    std::optional<std::uint64_t> second_marker;
    // A missing channel's marker line past the Ctrl-Z that ended the data.
    std::optional<std::uint64_t> marker_past_end;
};

struct listing_explanation {
    // Channel n at index n - 1.
    std::array<channel_explanation, channel_count> channels;
    // In the order of the listing: at most `most_near_misses` for each
    // missing channel, and as many that name no channel. None where the
    // file has a cause other than ends_at_mark.
    std::vector<near_miss> near_misses;
    // Only where no channel is found: a file that has some is a listing.
    file_cause cause = file_cause::none;
    // The line of the Ctrl-Z that ended the data, where some missing
    // channel's marker line stands past it or the cause is ends_at_mark.
    std::optional<std::uint64_t> end_mark_line;
};

inline constexpr std::size_t most_near_misses = 3;

// The explanation of the listing `source` gives; nothing when a read failed.
// Reading stops once every channel is found, as a conversion's does. The
// listing is searched by `path`.
std::optional<listing_explanation> explain_listing(const listing_source& source,
                                                   search_path path = fastest_search_path());

// Whether the explanation tells of anything that may have cost a channel:
// no channel found, a near miss, or a marker line past the end of the data.
bool tells_of_trouble(const listing_explanation& explanation);
