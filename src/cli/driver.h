#pragma once

#include <span>
#include <string>
#include <string_view>

// Converts the listing that `command_line` names (everything after the
// program name) into a file of the same name with ".mml" appended. When no
// such listing can be opened but one of `names`, the names the command line
// holds by the host's own rules, can, each of those is converted as if it had
// been given alone. Returns the exit status: 0 once every converted file is
// written, 1 after a message on standard error for each failure.
int run_converter(std::string_view command_line, std::span<const std::string> names = {});

// The same for the process's own arguments, from which the command line and
// its names are built first: running out of memory there is reported like
// anywhere else.
int run_converter(int argument_count, char** arguments);
