/*
 * Turns what explain_listing learned of a listing into the --check report and an exit status. One
 * kept_listing serves two passes: the explanation reads it first, then note_slips converts the
 * same listing to look for slips, with the explanation giving the line numbers. The report and the
 * slips are joined in memory and written in one call after both passes, so a listing that fails to
 * read puts nothing on standard output.
 */
#include "cli/listing_check.h"

#include <string_view>

#include "cli/messages.h"
#include "cli/note_slips.h"
#include "convert/explanation_words.h"
#include "files/name_rules.h"
#include "platform/console_and_process.h"

namespace {

// A line's bytes as plain ASCII: a byte outside printable ASCII as its name
// or value in angle brackets, so that a terminal shows every one.
std::string shown_bytes(std::string_view text)
{
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string shown;
    for (const char byte : text) {
        // Plain char may be signed: without the cast a byte such as 0xE9 would be negative, and
        // its shifted value would index outside the digits.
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
            // High half first: 0xE9 gives digits 14 and 9, shown as "<E9>". A UTF-8 character of
            // two bytes shows as two such groups.
            shown.append("<")
                .append(1, digits[value >> 4])
                .append(1, digits[value & 15])
                .append(">");
        }
    }
    return shown;
}

std::string joined(const std::vector<std::string_view>& words)
{
    std::string text;
    for (const std::string_view word : words) {
        text.append(text.empty() ? "" : ", ").append(word);
    }
    return text;
}

std::string found_line(const listing_explanation& explanation)
{
    std::string found;
    int count = 0;
    for (int channel = 1; channel <= channel_count; ++channel) {
        if (const std::optional<found_channel>& where =
                explanation.channels[static_cast<std::size_t>(channel - 1)].found) {
            found.append(count++ == 0 ? "" : ", ")
                .append(std::to_string(channel))
                .append(" (line ")
                .append(std::to_string(where->marker_line))
                .append(")");
        }
    }
    return count == 0 ? "no channel found" : (count == 1 ? "channel " : "channels ") + found;
}

} // namespace

std::string check_report(std::string_view name, const listing_explanation& explanation,
                         std::string_view line_end)
{
    std::string report;
    const auto line = [&](std::string_view text) {
        report.append(name).append(": ").append(text).append(line_end);
    };
    line(found_line(explanation));
    if (explanation.cause != file_cause::none) {
        line(cause_words(explanation.cause));
    }
    for (int channel = 1; channel <= channel_count; ++channel) {
        if (const std::optional<std::uint64_t> past =
                explanation.channels[static_cast<std::size_t>(channel - 1)].marker_past_end) {
            // end_mark_line is read without a test, so an explanation that sets marker_past_end
            // for a channel must set end_mark_line too.
            line("channel " + std::to_string(channel) + " missing: its marker line, line " +
                 std::to_string(*past) + ", stands past the Ctrl-Z on line " +
                 std::to_string(*explanation.end_mark_line) +
                 ", which ends the data: " + std::string(end_mark_advice));
        }
    }
    for (const near_miss& miss : explanation.near_misses) {
        const std::string quoted =
            "line " + std::to_string(miss.line_number) + " \"" + shown_bytes(miss.text) + "\"";
        const std::string why = " (" + joined(difference_words(miss.differences)) + ")";
        // A miss with channel 0 belongs to no particular channel, so its line calls none missing.
        line(miss.channel == 0 ? quoted + " nearly is a marker line" + why
                               : "channel " + std::to_string(miss.channel) + " missing: " + quoted +
                     " nearly is its marker line" + why);
    }
    return report;
}

int check_opened_listing(const std::string& name, platform::file input)
{
    kept_listing listing(input);
    const std::optional<listing_explanation> explanation = explain_listing(listing.source());
    const std::string_view line_end = host_name_rules() == name_rules::windows ? "\r\n" : "\n";
    // A failed explanation gives no slips either, so the one test below covers a failure in both
    // passes, and listing.error() holds the reason for whichever it was.
    const std::optional<slip_lines> slips =
        explanation ? note_slips(name, listing, *explanation, line_end) : std::nullopt;
    if (!slips) {
        platform::write_error(failure_line(cannot_read, name) + reason_line(listing.error()));
        return 1;
    }
    if (!platform::write_output(check_report(name, *explanation, line_end) + slips->text)) {
        platform::write_error(cannot_write_output);
        return 1;
    }
    // The || binds tighter than the ?:, so either kind of trouble gives trouble_status.
    return tells_of_trouble(*explanation) || slips->any_slip ? trouble_status : 0;
}

int worse_status(int first, int second)
{
    // The larger number is not always the worse: for 1 and 2 a plain maximum would give 2 and hide
    // the failure. Past this test 0 and trouble_status compare as numbers.
    if (first == 1 || second == 1) {
        return 1;
    }
    return first > second ? first : second;
}
