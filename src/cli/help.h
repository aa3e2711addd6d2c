#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/name_rules.h"

// The usage line that follows a message when the name is missing or looks
// like an option, ending in CR LF like every message.
std::string usage_line(name_rules rules);

// The help, each line ending in `line_end`: the usage lines first, then what
// the program does, where the converted file goes, the options, the exit
// statuses and where to read more (the manual page, or on Windows
// how-to-use.txt beside the program).
std::string help_text(name_rules rules, std::string_view line_end);

// What the program writes to standard output when `input_name`, the whole
// rest of the command line, asks for the help or the version and no file of
// that name opened; nothing for any other name. Lines end as the host's text
// files do.
std::optional<std::string> requested_text(name_rules rules, std::string_view input_name);
