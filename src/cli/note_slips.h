#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "convert/explanation.h"
#include "convert/listing_reader.h"
#include "platform/files_and_folders.h"

// --check on the note text: the slips in each track of what the conversion
// would write.

// A listing read once for its explanation and then converted: a file is
// read again from its first byte; a pipe's bytes are kept as the
// explanation reads them and read again from there. A listing of more than
// `most_kept` bytes is not converted: its second reading would cost as much
// as the first, and a pipe's bytes would take as much memory.
class kept_listing {
public:
    static constexpr std::size_t most_kept = std::size_t{16} << 20;

    explicit kept_listing(platform::file input);

    // The source to explain the listing from.
    listing_source source();

    // The converted file; nothing when a read failed or the listing is too
    // large.
    std::optional<std::string> converted();

    bool too_large() const { return read_count_ > most_kept; }

    // Why the last read failed.
    platform::host_error error() const { return error_; }

private:
    std::ptrdiff_t read(std::span<char> buffer);

    platform::file input_;
    bool seekable_;
    bool explaining_ = true;
    std::uint64_t read_count_ = 0;
    // A pipe's bytes, as the explanation read them, and how many of them
    // the conversion has read again.
    std::string kept_;
    std::size_t served_ = 0;
    platform::host_error error_;
};

struct slip_lines {
    // One line each, or the line that says why none were looked for.
    std::string text;
    bool any_slip = false;
};

// For each track of what the conversion of `listing` gives, up to three
// slips, one line each: "NAME:LINE:COLUMN: channel N: words", the line being
// the channel's note line in the listing that `explanation` tells of, the
// column counted in the note text as converted. Each line ends in
// `line_end`. Nothing when reading the listing failed.
std::optional<slip_lines> note_slips(std::string_view name, kept_listing& listing,
                                     const listing_explanation& explanation,
                                     std::string_view line_end);
