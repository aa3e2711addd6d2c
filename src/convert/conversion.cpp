/*
 * Reads a listing line by line, takes the line after a channel's first marker as its note text,
 * and builds the output from a fixed header and one line per channel found. The set of wanted
 * channels and the one waiting channel steer the loop from line to line. Tracks come out in
 * channel order, whatever order the listing has.
 */
#include "convert/conversion.h"

#include <algorithm>
#include <array>

#include "convert/channel_markers.h"
#include "convert/note_rewriting.h"
#include "text/text_operations.h"

namespace {

constexpr std::string_view header = "Converted MML\r\n180\r\n";
constexpr std::string_view line_end = "\r\n";

} // namespace

std::optional<std::string> convert_listing(const listing_source& source, scan_mode mode,
                                           search_path path)
{
    listing_reader reader(source, path);
    std::array<std::optional<std::string_view>, channel_count> channel_lines;
    // The channels whose marker line is still to be found.
    channel_set wanted = channel_set::all();
    // The channel whose marker line was just read, so the next line is its
    // note text; 0 when none waits.
    int waiting_channel = 0;

    const auto take_note = [&](std::string_view note_line) {
        channel_lines[waiting_channel - 1] = lower_copy(rewrite_note_line(note_line));
        waiting_channel = 0;
    };
    // Goes on once more after the last marker is found, because that channel's note text is still
    // unread.
    while (!wanted.empty() || waiting_channel != 0) {
        // No skipping while a note text is due: it is the very next line, whatever that holds.
        if (mode == scan_mode::fast && waiting_channel == 0) {
            reader.skip_to_possible_marker(wanted);
        }
        const std::optional<std::string_view> line = reader.read_text_line();
        if (!line) {
            break;
        }
        // A note text may itself be a marker line, of another channel.
        if (waiting_channel != 0) {
            take_note(*line);
        }
        const std::optional<int> channel = marker_channel(*line);
        // Only a channel's first marker counts; a repeated one is no longer wanted and is passed
        // over.
        if (channel && wanted.contains(*channel)) {
            wanted.remove(*channel);
            waiting_channel = *channel;
        }
    }
    if (reader.failed()) {
        return std::nullopt;
    }
    // A marker on the last line has nothing after it, so its channel gets an empty note text.
    if (waiting_channel != 0) {
        take_note({});
    }

    std::string converted(header);
    for (int channel = 1; channel <= channel_count; ++channel) {
        if (const auto& line = channel_lines[channel - 1]) {
            converted.append(track_letter(channel)).append(*line).append(line_end);
        }
    }
    return converted;
}

std::string convert_listing_bytes(std::string_view listing, scan_mode mode, search_path path)
{
    // Takes the copied bytes off its own view, so the next call goes on from there and gives 0
    // once nothing is left.
    const auto source = [listing](std::span<char> buffer) mutable {
        const std::size_t count = std::min(buffer.size(), listing.size());
        std::copy_n(listing.begin(), count, buffer.begin());
        listing.remove_prefix(count);
        return static_cast<std::ptrdiff_t>(count);
    };
    return *convert_listing(source, mode, path);
}
