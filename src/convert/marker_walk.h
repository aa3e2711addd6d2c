#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "convert/channel_markers.h"
#include "convert/listing_reader.h"

// The conversion's way through a listing, which the explanation takes too:
// each channel's first marker line, the piece after it as its note text, and
// every other piece passed over, so that both find the same channels on the
// same lines.
class marker_walk {
public:
    explicit marker_walk(listing_reader& reader) : reader_(reader) {}

    struct piece {
        // The piece's text as read_piece gives it, NULs included.
        std::string_view bytes;
        // Its text up to the first NUL, as a marker line is compared.
        std::string_view text;
        // The channel whose first marker line this is; 0 for none.
        int marker;
        // The channel whose note text this is; 0 for none.
        int note_of;
        // The line the piece is part of, where the reader counts lines;
        // otherwise 0.
        std::uint64_t line;
    };

    // The next piece, nothing at the end of the data or once every channel
    // and its note are found. Pieces that cannot be a wanted marker line are
    // passed over first, unless `stops` is given: then those `stops` passes
    // over (a wanted marker line is always one of its stops). `exact` reads
    // every piece.
    std::optional<piece> next(const line_stops* stops = nullptr, bool exact = false);

    // The channels whose marker line is still to be found.
    channel_set wanted() const { return wanted_; }

    // The channel whose marker line was the last piece of the data, whose
    // note text is therefore empty; 0 for none.
    int note_missing() const { return waiting_channel_; }

private:
    listing_reader& reader_;
    channel_set wanted_ = channel_set::all();
    // The channel whose marker line was just read, so the next piece is its
    // note text; 0 when none waits.
    int waiting_channel_ = 0;
};
