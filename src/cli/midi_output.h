#pragma once

#include <string_view>

#include "cli/converted_names.h"
#include "platform/files_and_folders.h"

// --midi: beside each converted file, its music as a MIDI file.

// The option that makes each listing named after it give a MIDI file too.
inline constexpr std::string_view midi_option = "--midi";

// The MIDI file's name beside the converted file `output` names: ".mid" in
// the place of ".mml".
converted_names midi_names(const converted_names& output);

// Writes the MIDI file of `converted` beside the converted file, through the
// same replacement as the converted file and never over `listing`. Returns
// 0, or 1 after its failure line and reason on standard error.
int write_midi_file(const converted_names& output, platform::file listing,
                    std::string_view converted);
