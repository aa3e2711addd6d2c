/*
 * Looks for slips in the note text of a listing that has already been explained. kept_listing lets
 * one input be read twice, by rewinding it or by replaying bytes kept from the first pass.
 * note_slips converts the listing in the second pass, reads each track's note text, and places
 * each slip by the explanation's line number and the column in the converted text.
 */
#include "cli/note_slips.h"

#include <algorithm>
#include <cstring>

#include "convert/conversion.h"
#include "music/converted_tracks.h"
#include "music/note_text.h"

// Rewinding doubles as the test for a seekable input: an error means the bytes must be kept while
// they are first read.
kept_listing::kept_listing(platform::file input)
    : input_(input), seekable_(!platform::read_from_start(input))
{
}

std::ptrdiff_t kept_listing::read(std::span<char> buffer)
{
    // In the conversion, kept bytes go out first; once they run out, reading goes on from the
    // input, where the explanation may have stopped early. A seekable input keeps none and goes
    // straight to the file.
    if (!explaining_ && served_ < kept_.size()) {
        const std::size_t count = std::min(buffer.size(), kept_.size() - served_);
        std::memcpy(buffer.data(), kept_.data() + served_, count);
        served_ += count;
        return static_cast<std::ptrdiff_t>(count);
    }
    const platform::read_result read = platform::read_file(input_, buffer);
    error_ = read.error;
    if (explaining_ && read.count > 0) {
        read_count_ += static_cast<std::uint64_t>(read.count);
        if (!seekable_ && too_large()) {
            // Swapping with an empty string gives the memory back, which clear() need not do. The
            // count never falls, so nothing is kept again afterwards.
            std::string().swap(kept_);
        } else if (!seekable_) {
            kept_.append(buffer.data(), static_cast<std::size_t>(read.count));
        }
    }
    return read.count;
}

listing_source kept_listing::source()
{
    // The source holds a pointer to this object, which must outlive it and stay where it is.
    return [this](std::span<char> buffer) { return read(buffer); };
}

std::optional<std::string> kept_listing::converted()
{
    // Ends the first pass for good: from here reads are neither counted nor kept, so explain the
    // listing before calling this.
    explaining_ = false;
    if (too_large()) {
        return std::nullopt;
    }
    if (seekable_) {
        if ((error_ = platform::read_from_start(input_))) {
            return std::nullopt;
        }
    }
    return convert_listing(source());
}

std::optional<slip_lines> note_slips(std::string_view name, kept_listing& listing,
                                     const listing_explanation& explanation,
                                     std::string_view line_end)
{
    slip_lines lines;
    // A listing in which no channel is found has no note text to read.
    if (std::none_of(explanation.channels.begin(), explanation.channels.end(),
                     [](const channel_explanation& channel) { return channel.found; })) {
        return lines;
    }
    const std::optional<std::string> converted = listing.converted();
    // Tested before the missing result, since converted() returns nothing in this case too and it
    // would pass for a read failure. any_slip stays false.
    if (listing.too_large()) {
        lines.text.append(name)
            .append(": note text not read for slips: the listing is over 16 MiB")
            .append(line_end);
        return lines;
    }
    if (!converted) {
        return std::nullopt;
    }
    for (const converted_track& track : converted_tracks(*converted)) {
        const std::optional<found_channel>& found =
            explanation.channels[static_cast<std::size_t>(track.channel - 1)].found;
        if (!found) {
            continue;
        }
        for (const slip& slipped : read_note_text(track.note_text).slips) {
            lines.any_slip = true;
            lines.text.append(name)
                .append(":")
                .append(std::to_string(found->note_line))
                .append(":")
                .append(std::to_string(slipped.column))
                .append(": channel ")
                .append(std::to_string(track.channel))
                .append(": ")
                .append(slipped.words)
                .append(line_end);
        }
    }
    return lines;
}
