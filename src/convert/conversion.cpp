/*
 * Walks a listing from marker lines to note texts and holds one converted line per channel. Once
 * the reading has ended without failure, the lines go behind the fixed header in channel order,
 * whatever their order in the listing. The in-memory form runs the same path.
 */
#include "convert/conversion.h"

#include <algorithm>
#include <array>

#include "convert/channel_markers.h"
#include "convert/marker_walk.h"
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
    marker_walk walk(reader);
    std::array<std::optional<std::string_view>, channel_count> channel_lines;
    while (const std::optional<marker_walk::piece> piece =
               walk.next(nullptr, mode == scan_mode::exact)) {
        if (piece->note_of != 0) {
            channel_lines[piece->note_of - 1] = converted_note_text(piece->text);
        }
    }
    // The loop ending does not tell a failed read from the end of the data, so this is asked
    // before anything is put together.
    if (reader.failed()) {
        return std::nullopt;
    }
    // A marker line that ends the data still gives its channel a line, made from an empty note.
    if (const int channel = walk.note_missing(); channel != 0) {
        channel_lines[channel - 1] = converted_note_text({});
    }

    std::string converted(header);
    for (int channel = 1; channel <= channel_count; ++channel) {
        if (const auto& line = channel_lines[channel - 1]) {
            converted.append(track_letter(channel)).append(*line).append(line_end);
        }
    }
    return converted;
}

std::string_view converted_note_text(std::string_view note_text)
{
    return lower_copy(rewrite_note_line(note_text));
}

std::string convert_listing_bytes(std::string_view listing, scan_mode mode, search_path path)
{
    // Each call takes its bytes off the front of the captured view, so a spent listing gives a
    // count of 0.
    const auto source = [listing](std::span<char> buffer) mutable {
        const std::size_t count = std::min(buffer.size(), listing.size());
        std::copy_n(listing.begin(), count, buffer.begin());
        listing.remove_prefix(count);
        return static_cast<std::ptrdiff_t>(count);
    };
    return *convert_listing(source, mode, path);
}
