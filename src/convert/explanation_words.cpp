/*
 * Turns an explanation's difference bits and file cause into fixed English phrases, several from a
 * table walk or one from a switch, as views of string literals that stay valid for the whole run.
 */
#include "convert/explanation_words.h"

#include <array>
#include <utility>

std::vector<std::string_view> difference_words(unsigned differences)
{
    static constexpr std::array<std::pair<unsigned, std::string_view>, 7> words{{
        {other_case, "other capitals"},
        {blanks_around, "blanks around it"},
        {spacing, "not one blank after the colon"},
        {leading_zero, "a leading zero"},
        {no_such_channel, "no such channel: channels are 1 to 16"},
        {byte_order_mark, "a byte-order mark"},
        {nul_byte, "a NUL byte"},
    }};
    std::vector<std::string_view> shown;
    // The table's order is the order shown, and a bit with no row here adds nothing: other_case |
    // leading_zero gives "other capitals", then "a leading zero".
    for (const auto& [bit, word] : words) {
        if ((differences & bit) != 0) {
            shown.push_back(word);
        }
    }
    return shown;
}

std::string_view cause_words(file_cause cause)
{
    switch (cause) {
    case file_cause::none:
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
    // Only `none` leaves the switch by its break; the empty view means there is nothing to tell.
    return {};
}
