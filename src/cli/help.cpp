/*
 * Builds the texts the program shows about itself: the usage line, the full help, and the version
 * with its licence. Each function returns a string and writes nothing, so the choice of stream
 * stays with the caller. The name_rules value stands for the host here: it picks the document to
 * point to, the lines about Windows and, in requested_text, the line end.
 */
#include "cli/help.h"

namespace {

std::string_view where_to_read_more(name_rules rules)
{
    return rules == name_rules::windows ? "how-to-use.txt" : "man chan2mml";
}

// Leaves the line end off, so that usage_line alone decides on CR LF.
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
    // Each line of the help goes through here, so one text never mixes two line ends.
    const auto line = [&](std::string_view words) { text.append(words).append(line_end); };
    // The usage line's first words: the help says the rest on lines that fit
    // a terminal of 80 columns.
    line("usage: chan2mml LISTING...");
    line("   or: chan2mml --midi LISTING...");
    line("   or: chan2mml --check LISTING...");
    line("Converts each channel listing into an MML file: the line after the marker");
    line("line \"Channel: 1\" to \"Channel: 16\" becomes track A to P.");
    line("The converted file goes beside its listing, under the listing's name in");
    line("lower case with \".mml\" appended: Song.TXT gives song.txt.mml.");
    // Two further lines, about Explorer and the Windows shells, which would mean nothing on
    // another host.
    if (windows) {
        line("Drop one or more listings onto chan2mml.exe in Explorer, or name them");
        line("in cmd or PowerShell: chan2mml.exe song.txt");
    }
    line("");
    line("Options:");
    line("  --midi     also write each listing's music as a MIDI file beside its");
    line("             converted file: Song.TXT gives song.txt.mid too");
    line("  --check    for each listing named after it, tell which channels it has");
    line("             and why any is missing, and the slips in its note text;");
    line("             convert nothing");
    line("  --help     show this help");
    line("  --version  show the version and the licence");
    line("  --         the names after it are listings, whatever they look like");
    line("");
    line("Exit status:");
    line("  0  every listing converted; with --check, no trouble found");
    line("  1  a listing or its converted file could not be opened, read or written");
    line("  2  with --check, a line nearly is a marker line, the file is no listing");
    line("     or a track holds a slip");
    line("");
    line(windows ? "More in how-to-use.txt, beside chan2mml.exe."
                 : "More in the manual: man chan2mml");
    return text;
}

std::optional<std::string> requested_text(name_rules rules, std::string_view input_name)
{
    // Unlike usage_line, which ends in CR LF on every host, this text takes a bare LF outside
    // Windows.
    const std::string_view line_end = rules == name_rules::windows ? "\r\n" : "\n";
    // The whole name is compared, case included: "--HELP" or "--help x" matches nothing here and
    // falls through to nullopt. "/?" is taken under either set of rules.
    if (input_name == "--help" || input_name == "-h" || input_name == "/?") {
        return help_text(rules, line_end);
    }
    if (input_name == "--version") {
        std::string text;
        // The compiler joins the two adjacent literals, so CHAN2MML_VERSION must expand to a
        // string literal.
        for (const std::string_view line :
             {"chan2mml " CHAN2MML_VERSION, "Copyright (c) 2026 the chan2mml authors",
              "License MIT: <https://opensource.org/licenses/MIT>"}) {
            text.append(line).append(line_end);
        }
        return text;
    }
    return std::nullopt;
}
