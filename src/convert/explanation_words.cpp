/*
 * Turns a finished explanation into lines of text, each with the listing line it concerns, or 0
 * where it concerns the whole file. What holds for the file comes first, then the found channels
 * by number, then everything amiss sorted by line. Near misses get their words from a table of
 * difference bits, and their bytes are made printable before they are quoted. Nothing here reads
 * the listing again: line numbers and causes are taken as the explanation holds them.
 */
#include "convert/explanation_words.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Empty for `none` and for `ends_at_mark`. The latter needs the line of the Ctrl-Z in its message,
// so told_lines words it itself and asks here only for the other causes.
std::string_view cause_words(file_cause cause)
{
    switch (cause) {
    case file_cause::none:
    case file_cause::ends_at_mark:
        break;
    case file_cause::empty:
        return "the file is empty";
    case file_cause::utf16_little_endian:
        return "saved as UTF-16 (little-endian): save it as UTF-8 or ANSI";
    case file_cause::utf16_big_endian:
        return "saved as UTF-16 (big-endian): save it as UTF-8 or ANSI";
    case file_cause::cr_only_line_ends:
        return "CR alone ends its lines, so the file is one long line: save it with LF or CR LF "
               "line ends";
    case file_cause::not_text:
        return "not text, more likely a picture, an archive or a program: choose the listing, a "
               "text file";
    }
    return {};
}

std::string number(std::uint64_t value)
{
    return std::to_string(value);
}

std::string joined(const std::vector<std::string_view>& words)
{
    std::string text;
    for (const std::string_view word : words) {
        // The text being empty marks the first word, so no comma leads the list: two words give
        // "no colon, in quotes" and a single word stands alone.
        text.append(text.empty() ? "" : ", ").append(word);
    }
    return text;
}

// Whether `line` is the note text of a channel found.
bool is_note_line(const listing_explanation& explanation, std::uint64_t line)
{
    return std::any_of(explanation.channels.begin(), explanation.channels.end(),
                       [line](const channel_explanation& channel) {
                           // A channel whose note is missing still carries a note_line, set to the
                           // line after its marker before any note was read. That number names no
                           // real note, so such a channel is passed over.
                           return channel.found && channel.found->note_line == line &&
                               !channel.note_missing;
                       });
}

std::string near_miss_words(const listing_explanation& explanation, const near_miss& miss)
{
    const std::string missing =
        miss.channel == 0 ? "" : "channel " + number(miss.channel) + " missing: ";
    if ((miss.differences & cr_inside_line) != 0 && miss.lines_into > 0) {
        return missing + "a CR that does not end the line: the marker on line " +
            number(miss.line_number + miss.lines_into) + " is part of line " +
            number(miss.line_number) +
            (is_note_line(explanation, miss.line_number) ? "'s note" : "");
    }
    return missing + "\"" + shown_bytes(miss.text) + "\"" + (miss.cut ? "..." : "") +
        (miss.channel == 0 ? " nearly is a marker line" : " nearly is its marker line") + " (" +
        joined(difference_words(miss.differences)) + ")";
}

} // namespace

std::vector<told_line> told_lines(const listing_explanation& explanation)
{
    std::vector<told_line> told;
    const auto found_any =
        std::any_of(explanation.channels.begin(), explanation.channels.end(),
                    [](const channel_explanation& channel) { return channel.found.has_value(); });
    if (!found_any) {
        told.push_back({0, "no channel found"});
    }
    if (explanation.cause == file_cause::ends_at_mark) {
        // The explanation sets this cause only while end_mark_line holds a value, so reading it
        // here needs no test of its own.
        told.push_back({*explanation.end_mark_line,
                        "the data ends at a Ctrl-Z on line " + number(*explanation.end_mark_line) +
                            ", and nothing after it is read: remove the Ctrl-Z"});
    } else if (explanation.cause != file_cause::none) {
        told.push_back({0, std::string(cause_words(explanation.cause))});
    }
    // What was found amiss, each with its line, put in the listing's order.
    std::vector<told_line> amiss;
    // Found channels go straight into `told` and so stay in channel order even where the listing
    // has them in another. Second markers and markers past the end wait in `amiss` for the sort.
    for (int channel = 1; channel <= channel_count; ++channel) {
        const channel_explanation& explained =
            explanation.channels[static_cast<std::size_t>(channel - 1)];
        const std::string name = "channel " + number(channel);
        if (explained.found) {
            told.push_back({explained.found->marker_line,
                            explained.note_missing
                                ? name + ", its note line is missing: the note is empty"
                                : name,
                            true});
        }
        if (explained.second_marker) {
            amiss.push_back(
                {*explained.second_marker, "a second marker line of " + name + ", ignored"});
        }
        if (explained.marker_past_end) {
            amiss.push_back({*explained.marker_past_end,
                             name + " missing: its marker line stands past the Ctrl-Z on line " +
                                 number(*explanation.end_mark_line) +
                                 ", which ends the data: remove the Ctrl-Z"});
        }
    }
    for (const near_miss& miss : explanation.near_misses) {
        amiss.push_back({miss.line_number, near_miss_words(explanation, miss)});
    }
    // Stable, so findings on the same line keep the order they were added in: those of the
    // channels by number, then near misses in the order of the explanation. The found channels are
    // already in `told` and are not moved by it.
    std::stable_sort(amiss.begin(), amiss.end(), [](const told_line& one, const told_line& other) {
        return one.line < other.line;
    });
    told.insert(told.end(), amiss.begin(), amiss.end());
    return told;
}

std::vector<std::string_view> difference_words(std::uint32_t differences)
{
    // The order of this table is the order in which the words are shown, whatever the values of
    // the bits. A bit without an entry here adds no words, so a new difference needs its own row
    // and a larger array size. The views returned point to string literals and stay valid after
    // the call.
    static constexpr std::array<std::pair<std::uint32_t, std::string_view>, 19> words{{
        {other_case, "other capitals"},
        {blanks_around, "blanks around it"},
        {cr_before, "a CR before it"},
        {cr_after, "a CR after it"},
        {in_quotes, "in quotes"},
        {short_word, "the word cut short"},
        {no_colon, "no colon"},
        {blank_before_colon, "a blank before the colon"},
        {spacing, "not one blank after the colon"},
        {sign_before_number, "a # before the number"},
        {leading_zero, "a leading zero"},
        {number_in_words, "the number in words"},
        {no_such_channel, "no such channel: channels are 1 to 16"},
        {colon_after_number, "the colon after the number"},
        {stop_after_number, "a full stop after the number"},
        {words_after_number, "words after the number"},
        {byte_order_mark, "a byte-order mark"},
        {nul_byte, "a NUL byte"},
        {cr_inside_line, "a CR that does not end the line"},
    }};
    std::vector<std::string_view> shown;
    for (const auto& [bit, word] : words) {
        if ((differences & bit) != 0) {
            shown.push_back(word);
        }
    }
    return shown;
}

std::string shown_bytes(std::string_view text)
{
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string shown;
    for (const char byte : text) {
        // Where char is signed, bytes from 0x80 up would be negative and their shifted value no
        // index into `digits`. As unsigned, 0xE9 splits into 14 and 9 and is shown as <E9>.
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 0x20 && value < 0x7F) {
            shown += byte;
        } else if (value == '\t') {
            shown += "<TAB>";
        } else if (value == '\r') {
            shown += "<CR>";
        } else if (value == 0) {
            shown += "<NUL>";
        } else {
            shown.append("<")
                .append(1, digits[value >> 4])
                .append(1, digits[value & 15])
                .append(">");
        }
    }
    return shown;
}
