#pragma once

#include <string>
#include <string_view>

#include "convert/explanation.h"

// --check on the note text: the slips in each track of what the conversion
// would write.

struct slip_lines {
    // One line each.
    std::string text;
    bool any_slip = false;
};

// For each channel that `explanation` found, up to three slips in its note
// text as the converted file holds it, one line each:
// "NAME:LINE:COLUMN: channel N: words", the line being the channel's note
// line in the listing, the column counted in the note text as converted.
// Each line ends in `line_end`.
slip_lines note_slips(std::string_view name, const listing_explanation& explanation,
                      std::string_view line_end);
