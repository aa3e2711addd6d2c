/*
 * Builds the rewritten line in two passes, first replacing every "#", then copying byte by byte
 * while skipping what follows each "&". The order matters, since the second pass recognises a
 * sharp only as "+".
 */
#include "convert/note_rewriting.h"

#include <algorithm>
#include <span>
#include <string>

#include "text/temp_string.h"
#include "text/text_operations.h"

std::string_view rewrite_note_line(std::string_view note_line)
{
    const std::string_view plus_line = replace_all(note_line, "#", "+");

    std::string folded_line;
    folded_line.reserve(plus_line.size());
    std::size_t read_index = 0;
    while (read_index < plus_line.size()) {
        const char byte = plus_line[read_index];
        folded_line.push_back(byte);
        if (byte == '&') {
            // Positions past the end count as holding no "+".
            const bool plus_follows =
                read_index + 2 < plus_line.size() && plus_line[read_index + 2] == '+';
            // In "f+4&f+8" the "&" at 3 sees "+" at 5 and resumes at 6; a final "&" steps past the
            // end and stops the loop.
            read_index += plus_follows ? 3 : 2;
        } else {
            ++read_index;
        }
    }

    // `folded_line` dies on return, so the view needs storage that outlives it.
    std::span<char> result = temp_string(folded_line.size());
    std::copy(folded_line.begin(), folded_line.end(), result.begin());
    return {result.data(), folded_line.size()};
}
