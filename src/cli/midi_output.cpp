#include "cli/midi_output.h"

#include "cli/messages.h"
#include "files/file_replacement.h"
#include "files/listing_journey.h"
#include "music/midi_file.h"
#include "platform/console_and_process.h"

int write_midi_file(const located_listing& listing, std::string_view input_name,
                    std::string_view converted)
{
    const converted_file midi = converted_file_of(listing, input_name, ".mid");
    const replacement_outcome outcome =
        replace_file(midi.target, midi_file_of_converted(converted));
    if (outcome.result == replacement_result::written) {
        return 0;
    }
    const std::string_view message =
        outcome.result == replacement_result::cannot_open ? cannot_open : cannot_write;
    platform::write_error(failure_line(message, midi.shown) +
                          reason_line(outcome.error, outcome.refused));
    return 1;
}
