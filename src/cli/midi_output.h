#pragma once

#include <string_view>

#include "files/listing_lookup.h"

// --midi: beside each converted file, its music as a MIDI file.

// The option that makes each listing named after it give a MIDI file too.
inline constexpr std::string_view midi_option = "--midi";

// Writes the MIDI file of `converted`, the converted file of `listing`
// named `input_name`, beside the converted file, through the same
// replacement as the converted file. Returns 0, or 1 after its failure line
// and reason on standard error.
int write_midi_file(const located_listing& listing, std::string_view input_name,
                    std::string_view converted);
