#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "convert/channel_markers.h"

// The ways of searching listing bytes for possible marker lines. All find
// the same positions; the vectorised ones test many bytes at a time.
enum class search_path {
    portable,
    sse2,
    avx2,
};

// The search paths that this build holds and this processor runs, the
// portable one first and the fastest last.
std::vector<search_path> search_paths_here();

search_path fastest_search_path();

// False only when the line piece that starts `text` cannot be the marker line
// of a wanted channel. When `text` ends before that is settled, the piece
// counts as possible: `text` may be just the bytes held so far.
bool may_be_wanted_marker(std::string_view text, channel_set wanted);

// The first line start in `bytes`, a position just past an LF, at which a
// marker line of a wanted channel may stand, as may_be_wanted_marker tells,
// or the position of the first Ctrl-Z (0x1A), which ends the data, whichever
// comes first; npos when there is neither. A line start may be bytes.size(),
// when `bytes` ends with an LF.
std::size_t find_possible_marker(std::string_view bytes, channel_set wanted, search_path path);

// How many LFs `bytes` holds, counted by `path`.
std::size_t count_line_feeds(std::string_view bytes, search_path path);
