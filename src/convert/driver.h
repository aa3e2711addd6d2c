#pragma once

#include <string_view>

// Converts the listing that `command_line` names (everything after the
// program name) into a file of the same name with ".mml" appended. Returns
// the exit status: 0 once the converted file is written, 1 after a message on
// standard error.
int run_converter(std::string_view command_line);

// The same for the process's own arguments, from which the command line is
// built first: running out of memory there is reported like anywhere else.
int run_converter(int argument_count, char** arguments);
