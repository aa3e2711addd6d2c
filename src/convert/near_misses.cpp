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
    return byte == ' ' || byte == '\t';
}

bool is_letter(char byte)
{
    return lowered_letter(byte) >= 'a' && lowered_letter(byte) <= 'z';
}

bool is_digit(char byte)
{
    return byte >= '0' && byte <= '9';
}

std::size_t count_blanks(std::string_view text)
{
    return static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), is_blank) -
                                    text.begin());
}

// Whether `text` starts with `expected` in any case.
bool starts_any_case(std::string_view text, std::string_view expected)
{
    return text.size() >= expected.size() &&
        std::equal(expected.begin(), expected.end(), text.begin(),
                   [](char want, char got) { return lowered_letter(want) == lowered_letter(got); });
}

// The numbers as words, from zero on: a number written out names its
// channel as its digits would.
constexpr std::array<std::string_view, 17> number_words = {
    "zero", "one", "two",    "three",  "four",     "five",     "six",     "seven",  "eight",
    "nine", "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen"};

struct number_read {
    // 0 for a number that is no channel.
    int channel;
    std::size_t length;
    std::uint32_t differences;
};

// The number at the start of `text`: digits, or a number word.
std::optional<number_read> number_at(std::string_view text)
{
    const std::size_t digits = static_cast<std::size_t>(
        std::find_if_not(text.begin(), text.end(), is_digit) - text.begin());
    if (digits > 0) {
        std::uint32_t differences = digits > 1 && text[0] == '0' ? leading_zero : 0u;
        int number = 0;
        for (std::size_t index = 0; index < digits && number <= channel_count; ++index) {
            number = number * 10 + (text[index] - '0');
        }
        const bool channel = number >= 1 && number <= channel_count;
        differences |= channel ? 0u : no_such_channel;
        return number_read{channel ? number : 0, digits, differences};
    }
    // The longest word first, so that "sixteen" is not read as "six".
    for (int number = channel_count; number >= 0; --number) {
        const std::string_view name = number_words[static_cast<std::size_t>(number)];
        if (starts_any_case(text, name) &&
            (text.size() == name.size() || !is_letter(text[name.size()]))) {
            const bool channel = number >= 1;
            return number_read{channel ? number : 0, name.size(),
                               number_in_words | (channel ? 0u : no_such_channel)};
        }
    }
    return std::nullopt;
}

// The marker line that the part of `line` behind one of its CRs is, where a
// CR with text before it does not end the line: its channel and how many
// CRs stand before it.
std::optional<near_miss> marker_behind_cr(std::string_view line, std::uint64_t line_number)
{
    std::uint64_t crs = 0;
    bool text_before = false;
    for (std::size_t index = 0; index < line.size(); ++index) {
        const char byte = line[index];
        if (byte != '\r') {
            text_before |= !is_blank(byte);
            continue;
        }
        ++crs;
        if (!text_before) {
            continue;
        }
        const std::string_view rest = line.substr(index + 1);
        const std::string_view part = rest.substr(0, std::min(rest.find('\r'), rest.find('\0')));
        if (const std::optional<int> channel = marker_channel(part)) {
            return near_miss{*channel,
                             line_number,
                             std::string(line.substr(0, longest_near_miss)),
                             line.size() > longest_near_miss,
                             cr_inside_line,
                             crs};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<near_miss> near_miss_of(std::string_view line, std::uint64_t line_number)
{
    // The reader's text ends at the first NUL; a marker line there was found.
    if (marker_channel(line.substr(0, line.find('\0')))) {
        return std::nullopt;
    }
    if (line.find('\r') != std::string_view::npos) {
        if (std::optional<near_miss> hidden = marker_behind_cr(line, line_number)) {
            return hidden;
        }
    }
    const std::string_view head = line.substr(0, longest_near_miss);
    std::uint32_t differences = 0;
    // On the stack: most lines tested are no near miss.
    std::array<char, longest_near_miss> cleaned;
    std::size_t cleaned_size = 0;
    for (std::size_t index = 0; index < head.size(); ++index) {
        if (head[index] == '\0') {
            differences |= nul_byte;
        } else if (head.substr(index).starts_with(byte_order_mark_bytes)) {
            differences |= byte_order_mark;
            index += byte_order_mark_bytes.size() - 1;
        } else {
            cleaned[cleaned_size++] = head[index];
        }
    }
    std::string_view rest(cleaned.data(), cleaned_size);
    // Blanks and CRs around the line, each named for what it is.
    while (!rest.empty() && (is_blank(rest.front()) || rest.front() == '\r')) {
        differences |= rest.front() == '\r' ? cr_before : blanks_around;
        rest.remove_prefix(1);
    }
    while (!rest.empty() && (is_blank(rest.back()) || rest.back() == '\r')) {
        differences |= rest.back() == '\r' ? cr_after : blanks_around;
        rest.remove_suffix(1);
    }
    constexpr std::string_view quotes = "\"'`";
    if (rest.size() >= 2 && quotes.find(rest.front()) != std::string_view::npos &&
        rest.back() == rest.front()) {
        differences |= in_quotes;
        rest = rest.substr(1, rest.size() - 2);
    }

    // The word, or "Ch" for it before a colon or a full stop.
    std::size_t word_length = word.size();
    if (!starts_any_case(rest, word)) {
        word_length = 2;
        const char after = rest.size() > word_length ? rest[word_length] : '\0';
        if (!starts_any_case(rest, word.substr(0, word_length)) || (after != ':' && after != '.')) {
            return std::nullopt;
        }
        differences |= short_word;
    }
    if (!rest.starts_with(word.substr(0, word_length))) {
        differences |= other_case;
    }
    rest.remove_prefix(word_length);
    if (word_length < word.size() && rest.starts_with('.')) {
        rest.remove_prefix(1);
    }

    // Between the word and the number.
    const std::size_t before_colon = count_blanks(rest);
    const bool colon = rest.substr(before_colon).starts_with(':');
    if (colon) {
        rest.remove_prefix(before_colon + 1);
        differences |= before_colon > 0 ? blank_before_colon : 0u;
        const std::size_t after_colon = count_blanks(rest);
        if (rest.substr(0, after_colon) != " ") {
            differences |= spacing;
        }
        rest.remove_prefix(after_colon);
    } else {
        differences |= no_colon;
        rest.remove_prefix(before_colon);
    }
    if (rest.starts_with('#')) {
        differences |= sign_before_number;
        rest.remove_prefix(1);
        rest.remove_prefix(count_blanks(rest));
    }

    const std::optional<number_read> number = number_at(rest);
    if (!number) {
        return std::nullopt;
    }
    differences |= number->differences;
    rest.remove_prefix(number->length);
    rest.remove_prefix(count_blanks(rest));
    if (rest == ":" && !colon) {
        differences = (differences & ~no_colon) | colon_after_number;
    } else if (rest == ".") {
        differences |= stop_after_number;
    } else if (rest.starts_with('\r')) {
        differences |= cr_inside_line;
    } else if (!rest.empty()) {
        differences |= words_after_number;
    }
    return near_miss{number->channel, line_number, std::string(head), line.size() > head.size(),
                     differences};
}
