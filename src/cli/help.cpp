#include "cli/help.h"

namespace {

std::string_view where_to_read_more(name_rules rules)
{
    return rules == name_rules::windows ? "how-to-use.txt" : "man chan2mml";
}

std::string usage_text(name_rules rules)
{
    return std::string("usage: chan2mml LISTING... (each gives LISTING.mml beside it, in lower "
                       "case; see ")
        .append(where_to_read_more(rules))
        .append(")");
}

} // namespace

std::string usage_line(name_rules rules)
{
    return usage_text(rules).append("\r\n");
}

std::string help_text(name_rules rules, std::string_view line_end)
{
    const bool windows = rules == name_rules::windows;
    std::string text;
    const auto line = [&](std::string_view words) { text.append(words).append(line_end); };
    line(usage_text(rules));
    line("Converts each channel listing into an MML file: the line after the marker");
    line("line \"Channel: 1\" to \"Channel: 16\" becomes track A to P.");
    line("The converted file goes beside its listing, under the listing's name in");
    line("lower case with \".mml\" appended: Song.TXT gives song.txt.mml.");
    if (windows) {
        line("Drop one or more listings onto chan2mml.exe in Explorer, or name them");
        line("in cmd or PowerShell: chan2mml.exe song.txt");
        line("More in how-to-use.txt, beside chan2mml.exe.");
    } else {
        line("More in the manual: man chan2mml");
    }
    return text;
}

std::optional<std::string> requested_text(name_rules rules, std::string_view input_name)
{
    const std::string_view line_end = rules == name_rules::windows ? "\r\n" : "\n";
    if (input_name == "--help" || input_name == "-h" || input_name == "/?") {
        return help_text(rules, line_end);
    }
    if (input_name == "--version") {
        return std::string("chan2mml " CHAN2MML_VERSION).append(line_end);
    }
    return std::nullopt;
}
