#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "music/note_text.h"

struct channel_music {
    // 1 to 16.
    int channel;
    track_music music;
};

// A Standard MIDI File of format 1 for `channels`: first a track of the
// tempo changes of them all, then one track for each, in the order given,
// named by its track letter ("A" for channel 1 up to "P" for channel 16)
// and playing on the MIDI channel of the same number. A note of volume v
// sounds at velocity v * 127 / 15, and ends as a note-on of velocity 0 under
// running status; one of volume 0 is left out.
std::string midi_file_bytes(const std::vector<channel_music>& channels);

// The MIDI file of a converted file: its tracks read as music.
std::string midi_file_of_converted(std::string_view converted);
