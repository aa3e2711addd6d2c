#include "cli/listing_check.h"

#include <string_view>

#include "cli/messages.h"
#include "cli/note_slips.h"
#include "convert/explanation_words.h"
#include "files/listing_journey.h"
#include "files/name_rules.h"
#include "platform/console_and_process.h"

std::string check_report(std::string_view name, const listing_explanation& explanation,
                         std::string_view line_end)
{
    std::string report;
    for (const told_line& told : told_lines(explanation)) {
        report.append(report_line(name, told.line, told.words)).append(line_end);
    }
    return report;
}

std::string report_line(std::string_view name, std::uint64_t line, std::string_view words,
                        std::size_t column)
{
    std::string text = shown_name(name);
    if (line != 0) {
        text.append(":").append(std::to_string(line));
    }
    if (column != 0) {
        text.append(":").append(std::to_string(column));
    }
    return text.append(": ").append(words);
}

int check_opened_listing(const std::string& name, platform::file input)
{
    platform::host_error read_error;
    const std::optional<listing_explanation> explanation =
        explain_listing(listing_reading(input, read_error));
    if (!explanation) {
        platform::write_error(failure_line(cannot_read, name) + reason_line(read_error));
        return 1;
    }
    const std::string_view line_end = host_name_rules() == name_rules::windows ? "\r\n" : "\n";
    const slip_lines slips = note_slips(name, *explanation, line_end);
    if (!platform::write_output(check_report(name, *explanation, line_end) + slips.text)) {
        platform::write_error(cannot_write_output);
        return 1;
    }
    return tells_of_trouble(*explanation) || slips.any_slip ? trouble_status : 0;
}

int worse_status(int first, int second)
{
    if (first == 1 || second == 1) {
        return 1;
    }
    return first > second ? first : second;
}
