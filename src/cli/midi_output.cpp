/*
 * Writes a converted listing's music as a MIDI file beside it, named after the converted file. The
 * name is derived first, then replace_file puts the new bytes in place, and its outcome becomes an
 * exit status or a message.
 */
#include "cli/midi_output.h"

#include <string>

#include "cli/messages.h"
#include "files/file_replacement.h"
#include "music/midi_file.h"
#include "platform/console_and_process.h"

namespace {

std::string with_midi_end(std::string_view converted_name)
{
    // The last four bytes are cut unchecked, so the name must end in ".mml": "song.txt.mml" keeps
    // 8 of its 12 bytes and becomes "song.txt.mid".
    constexpr std::string_view converted_end = ".mml";
    return std::string(converted_name.substr(0, converted_name.size() - converted_end.size()))
        .append(".mid");
}

} // namespace

converted_names midi_names(const converted_names& output)
{
    return {with_midi_end(output.path), with_midi_end(output.shown)};
}

int write_midi_file(const converted_names& output, platform::file listing,
                    std::string_view converted)
{
    const converted_names midi = midi_names(output);
    const replacement_outcome outcome =
        replace_file(midi.path, listing, midi_file_of_converted(converted));
    if (outcome.result == replacement_result::written) {
        return 0;
    }
    // Any failure other than in opening is reported as a failure to write.
    const std::string_view message =
        outcome.result == replacement_result::cannot_open ? cannot_open : cannot_write;
    platform::write_error(failure_line(message, midi.shown) +
                          reason_line(outcome.error, outcome.refused));
    return 1;
}
