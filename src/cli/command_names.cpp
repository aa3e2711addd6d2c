/*
 * Turns what the host passed at start-up into file names. Under Windows rules the command line's
 * tail is split by a small state machine over quotes and backslashes; elsewhere the host's
 * separate arguments are copied without the first. Each name is cleaned on its own afterwards,
 * which changes it only under Windows rules.
 */
#include "cli/command_names.h"

#include <algorithm>

#include "files/paths.h"
#include "text/text_operations.h"

std::vector<std::string> windows_arguments(std::string_view text)
{
    std::vector<std::string> arguments;
    std::size_t position = 0;
    // Reading past the end gives a NUL, so the look-ahead after a quote needs no check of its own.
    const auto at = [&](std::size_t index) { return index < text.size() ? text[index] : '\0'; };
    for (;;) {
        while (at(position) == ' ' || at(position) == '\t') {
            ++position;
        }
        if (position >= text.size()) {
            return arguments;
        }
        // Added before any character is read, so a bare pair of quotes still gives an empty
        // argument.
        std::string& argument = arguments.emplace_back();
        bool quoted = false;
        for (;;) {
            std::size_t backslashes = 0;
            while (at(position) == '\\') {
                ++backslashes;
                ++position;
            }
            bool literal = true;
            if (at(position) == '"') {
                if (backslashes % 2 == 0) {
                    if (quoted && at(position + 1) == '"') {
                        ++position;
                    } else {
                        literal = false;
                        quoted = !quoted;
                    }
                }
                // Before a quote, three backslashes give one and a literal quote; two give one,
                // and the quote opens or closes a stretch.
                backslashes /= 2;
            }
            argument.append(backslashes, '\\');
            if (position >= text.size() ||
                (!quoted && (at(position) == ' ' || at(position) == '\t'))) {
                break;
            }
            if (literal) {
                argument += text[position];
            }
            ++position;
        }
    }
}

std::vector<std::string> command_names(name_rules rules, std::string_view command_line,
                                       std::span<char* const> arguments)
{
    if (rules == name_rules::windows) {
        return windows_arguments(command_tail(command_line));
    }
    return arguments.size() > 1 ? std::vector<std::string>(arguments.begin() + 1, arguments.end())
                                : std::vector<std::string>();
}

std::string file_name_as_written(name_rules rules, std::string_view name)
{
    std::string file_name(name);
    if (rules == name_rules::windows) {
        std::erase(file_name, '"');
        // The host drops blanks and dots at the end of a name when it opens
        // it; dropped here too, the converted file is named after the file
        // really read. A last part "." or ".." is a folder, and stays one.
        const std::size_t last_part = entry_start(rules, file_name);
        const std::string_view last = std::string_view(file_name).substr(last_part);
        if (last != "." && last != "..") {
            // A name of blanks and dots alone, such as "...", becomes empty: nothing is found, and
            // npos + 1 wraps to 0.
            file_name.erase(file_name.find_last_not_of(" .") + 1);
        }
    }
    return file_name;
}
