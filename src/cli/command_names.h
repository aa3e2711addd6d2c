#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/name_rules.h"

// The arguments that `text` holds by the Windows C runtime's rules: blanks and
// tabs outside double quotes separate them, a quote opens or closes a quoted
// stretch (two quotes inside one give a quote), and backslashes are literal
// unless they stand before a quote, where each pair gives one backslash and an
// odd one makes the quote literal.
std::vector<std::string> windows_arguments(std::string_view text);

// The names that follow the program name, as the host's own programs would
// see them: the separate arguments the host passed, or where the host keeps
// only one command line (Windows), that line's tail split as its C runtime
// splits it.
std::vector<std::string> command_names(name_rules rules, std::string_view command_line,
                                       std::span<char* const> arguments);

// The file name that `name`, as written on the command line, stands for.
// A Windows file name cannot hold a double quote, nor end in a blank or a
// dot, so there every quote is the shell's quoting and is dropped, and so are
// blanks and dots at the end (not those of a last part "." or ".."); elsewhere
// the name stands as written.
std::string file_name_as_written(name_rules rules, std::string_view name);
