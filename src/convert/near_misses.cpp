/*
 * Decides whether one line is nearly a marker line and gathers, as bits, the ways it differs. The
 * line is copied without its NULs and byte-order marks, then read front to back through one
 * shrinking view: blanks, word, colon, blanks, digits. A step that finds something else returns
 * nothing, and the bits gathered so far go with it.
 */
#include "convert/near_misses.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "convert/listing_format.h"
#include "text/text_operations.h"

namespace {

// The word of a marker line, before its colon.
constexpr std::string_view word = marker_prefix.substr(0, marker_prefix.find(':'));

bool is_blank(char byte)
{
    // A CR counts too, so a stray one at the end is told as blanks around the line and does not
    // fail the digit test.
    return byte == ' ' || byte == '\t' || byte == '\r';
}

std::size_t count_blanks(std::string_view text)
{
    return static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), is_blank) -
                                    text.begin());
}

} // namespace

std::optional<near_miss> near_miss_of(std::string_view line, std::uint64_t line_number)
{
    // This bound also keeps the copy below inside `cleaned`.
    if (line.size() > longest_near_miss) {
        return std::nullopt;
    }
    // The reader's text ends at the first NUL; a marker line there was found.
    if (marker_channel(line.substr(0, line.find('\0')))) {
        return std::nullopt;
    }
    unsigned differences = 0;
    // On the stack: most lines tested are no near miss, and the test runs
    // on every line that may be one.
    std::array<char, longest_near_miss> cleaned;
    std::size_t cleaned_size = 0;
    for (std::size_t index = 0; index < line.size(); ++index) {
        if (line[index] == '\0') {
            differences |= nul_byte;
        } else if (line.substr(index).starts_with(byte_order_mark_bytes)) {
            differences |= byte_order_mark;
            // The loop's own increment passes the last byte of the mark.
            index += byte_order_mark_bytes.size() - 1;
        } else {
            cleaned[cleaned_size++] = line[index];
        }
    }
    std::string_view rest(cleaned.data(), cleaned_size);
    const std::size_t leading = count_blanks(rest);
    const std::size_t trailing = static_cast<std::size_t>(
        std::find_if_not(rest.rbegin(), rest.rend(), is_blank) - rest.rbegin());
    if (leading + trailing > 0) {
        differences |= blanks_around;
    }
    // A line of blanks alone is counted whole from both ends, so subtracting both counts would
    // wrap below zero.
    rest = leading == rest.size() ? std::string_view{}
                                  : rest.substr(leading, rest.size() - leading - trailing);

    // The size comes first because std::equal reads word.size() bytes of `rest` unchecked.
    if (rest.size() < word.size() ||
        !std::equal(word.begin(), word.end(), rest.begin(), [](char expected, char got) {
            return lowered_letter(expected) == lowered_letter(got);
        })) {
        return std::nullopt;
    }
    if (!rest.starts_with(word)) {
        differences |= other_case;
    }
    rest.remove_prefix(word.size());
    const std::size_t before_colon = count_blanks(rest);
    rest.remove_prefix(before_colon);
    if (!rest.starts_with(':')) {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    const std::size_t after_colon = count_blanks(rest);
    // "Channel:5" has no blank after the colon and "Channel : 5" has one before it; both set the
    // bit.
    if (before_colon != 0 || rest.substr(0, after_colon) != " ") {
        differences |= spacing;
    }
    rest.remove_prefix(after_colon);
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char byte) {
            return byte >= '0' && byte <= '9';
        })) {
        return std::nullopt;
    }
    if (rest.size() > 1 && rest[0] == '0') {
        differences |= leading_zero;
    }
    // "007" leaves "7"; "00" has no other digit, so npos is cut to the size and nothing is left.
    const std::string_view digits = rest.substr(std::min(rest.find_first_not_of('0'), rest.size()));
    // Three digits or more are past the last channel, and std::stoi would throw on a number too
    // long for an int.
    const int number = digits.size() > 2 ? 0 : digits.empty() ? 0 : std::stoi(std::string(digits));
    int channel = number;
    if (number < 1 || number > channel_count) {
        differences |= no_such_channel;
        channel = 0;
    }
    return near_miss{channel, line_number, std::string(line), differences};
}
