#include "cli/note_slips.h"

#include "cli/listing_check.h"
#include "music/note_text.h"

slip_lines note_slips(std::string_view name, const listing_explanation& explanation,
                      std::string_view line_end)
{
    slip_lines lines;
    for (int channel = 1; channel <= channel_count; ++channel) {
        const std::optional<found_channel>& found =
            explanation.channels[static_cast<std::size_t>(channel - 1)].found;
        if (!found) {
            continue;
        }
        for (const slip& slipped : read_note_text(found->track_text).slips) {
            lines.any_slip = true;
            lines.text
                .append(report_line(name, found->note_line,
                                    "channel " + std::to_string(channel) + ": " + slipped.words,
                                    slipped.column))
                .append(line_end);
        }
    }
    return lines;
}
