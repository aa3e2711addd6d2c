#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// The track lines of a converted file: after the two header lines, each
// line is a track letter, a blank and the note text of one channel.
struct converted_track {
    // 1 for track A up to 16 for track P.
    int channel;
    std::string_view note_text;
};

// The tracks of `converted`, in the order the file holds them. A line that
// is no track line is passed over.
std::vector<converted_track> converted_tracks(std::string_view converted);
