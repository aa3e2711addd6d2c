/*
 * Builds each result in a zero-filled block drawn from the process-wide ring and returns a view of
 * the filled part, so the zeros left behind it act as the terminator. Lengths are settled before
 * the draw, because a block cannot grow. The draws all share one ring, so each call brings the
 * older results closer to being freed.
 */
#include "text/text_operations.h"

#include <algorithm>
#include <span>

#include "text/temp_string.h"

namespace {

std::string_view copy_to_temp(std::string_view text)
{
    // The draw frees an old block before the copy starts, so a `text` that itself lies in the ring
    // must not be in the slot whose turn it is.
    std::span<char> block = temp_string(text.size());
    std::copy(text.begin(), text.end(), block.begin());
    return {block.data(), text.size()};
}

bool is_white_space(char byte)
{
    // The range covers tab, line feed, vertical tab, form feed and carriage return.
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// Length of the program name at the front of a command line.
std::size_t program_name_length(std::string_view command_line)
{
    std::size_t position = 0;
    while (position < command_line.size() && command_line[position] != ' ') {
        if (command_line[position] == '"') {
            // A quoted part is skipped whole, blanks included: for `"a b"c d` the closing quote is
            // at 4, scanning resumes at 5 and stops at the space at 6.
            const std::size_t closing = command_line.find('"', position + 1);
            if (closing == std::string_view::npos) {
                // An unclosed quote makes the whole line the program name, which leaves an empty
                // tail.
                return command_line.size();
            }
            position = closing + 1;
        } else {
            ++position;
        }
    }
    return position;
}

} // namespace

std::string_view command_tail(std::string_view command_line)
{
    std::size_t start = program_name_length(command_line);
    while (start < command_line.size() && is_white_space(command_line[start])) {
        ++start;
    }
    return copy_to_temp(command_line.substr(start));
}

std::string_view trim_left(std::string_view text)
{
    if (text.empty()) {
        return text;
    }
    // The leading spaces are copied too and then stepped over; the view still ends at the block's
    // zeros.
    std::string_view copy = copy_to_temp(text);
    std::size_t position = 0;
    while (position < copy.size() && copy[position] == ' ') {
        ++position;
    }
    return copy.substr(position);
}

std::string_view lower_copy(std::string_view text)
{
    std::span<char> block = temp_string(text.size());
    std::transform(text.begin(), text.end(), block.begin(), lowered_letter);
    return {block.data(), text.size()};
}

std::string_view join_strings(std::initializer_list<std::string_view> texts)
{
    std::size_t length = 0;
    for (std::string_view text : texts) {
        length += text.size();
    }
    std::span<char> block = temp_string(length);
    auto out = block.begin();
    for (std::string_view text : texts) {
        out = std::copy(text.begin(), text.end(), out);
    }
    return {block.data(), length};
}

std::string_view replace_all(std::string_view text, std::string_view searched,
                             std::string_view replacement)
{
    // An empty `searched` would be found at `from` every time without moving it on, and the loop
    // below would not end.
    if (searched.empty()) {
        return copy_to_temp(text);
    }
    // Walks the result as stretches of `text` and replacements; run once to
    // measure and once to fill.
    const auto for_each_stretch = [&](auto&& emit) {
        // With "aaa", "aa" and "b" the stretches are "", "b" and "a": the measuring run counts 2
        // and the filling run writes "ba".
        std::size_t from = 0;
        for (std::size_t found; (found = text.find(searched, from)) != std::string_view::npos;
             from = found + searched.size()) {
            emit(text.substr(from, found - from));
            emit(replacement);
        }
        emit(text.substr(from));
    };
    std::size_t length = 0;
    for_each_stretch([&](std::string_view stretch) { length += stretch.size(); });
    std::span<char> block = temp_string(length);
    auto out = block.begin();
    for_each_stretch(
        [&](std::string_view stretch) { out = std::copy(stretch.begin(), stretch.end(), out); });
    return {block.data(), length};
}
