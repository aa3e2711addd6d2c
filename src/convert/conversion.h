#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "convert/listing_reader.h"

enum class scan_mode {
    // Reads every line piece; the reference for the fast scan.
    exact,
    // Passes over pieces that cannot be marker lines without cutting them.
    fast,
};

// The converted file for a channel listing, byte for byte: the two header
// lines, then a line for each channel that has a marker line, each ending in
// CR LF. Nothing when reading the listing failed.
// The fast scan searches by `path`.
std::optional<std::string> convert_listing(const listing_source& source,
                                           scan_mode mode = scan_mode::fast,
                                           search_path path = fastest_search_path());

// A channel's note text as its line in the converted file holds it, after
// the track letter: rewritten, then lowered. A temporary string.
std::string_view converted_note_text(std::string_view note_text);

// The same for a listing held in memory.
std::string convert_listing_bytes(std::string_view listing, scan_mode mode = scan_mode::fast,
                                  search_path path = fastest_search_path());
