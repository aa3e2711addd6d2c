#pragma once

#include <string>
#include <string_view>

#include "convert/listing_reader.h"
#include "files/listing_lookup.h"
#include "files/output_target.h"
#include "platform/host_errors.h"

// A listing's way from the name the user wrote to its converted file, the
// same few steps for every listing: locate_listing (listing_lookup.h), read
// it through listing_reading, then converted_file_of and replace_file
// (file_replacement.h).

// Reads `input` for a conversion or an explanation: a part another program
// holds locked is read again once it lets go. A failed read leaves its
// error in `error`.
listing_source listing_reading(platform::file input, platform::host_error& error);

struct converted_file {
    // What messages call it (converted_names.h).
    std::string shown;
    output_target target;
};

// The converted file of `listing`, named `input_name` (as written, lowered),
// in the listing's folder, and what stands there; with `ending`, the file
// named so in place of ".mml" beside it (the MIDI file's ".mid").
converted_file converted_file_of(const located_listing& listing, std::string_view input_name,
                                 std::string_view ending = ".mml");
