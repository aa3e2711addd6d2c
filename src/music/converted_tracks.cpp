/*
 * Cuts the text into lines in one pass and copies none of it: each note_text is a view into
 * `converted`, whose bytes must outlive the tracks.
 */
#include "music/converted_tracks.h"

namespace {

constexpr std::size_t header_lines = 2;
constexpr int track_count = 16;

} // namespace

std::vector<converted_track> converted_tracks(std::string_view converted)
{
    std::vector<converted_track> tracks;
    std::size_t line_number = 0;
    while (!converted.empty()) {
        const std::size_t line_end = converted.find('\n');
        std::string_view line = converted.substr(0, line_end);
        converted.remove_prefix(line_end == std::string_view::npos ? converted.size()
                                                                   : line_end + 1);
        // Lines end in CR LF; a CR inside a line is the note text's own.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // The count comes first so that header lines raise it too; the size is checked before
        // line[1] is read.
        if (line_number++ < header_lines || line.size() < 2 || line[1] != ' ') {
            continue;
        }
        // 'C' gives 3; 'a' gives 33 and is passed over.
        const int channel = line[0] - 'A' + 1;
        if (channel >= 1 && channel <= track_count) {
            tracks.push_back({channel, line.substr(2)});
        }
    }
    return tracks;
}
