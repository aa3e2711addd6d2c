#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/name_rules.h"

// Windows names as the file calls take them: in extended form
// ("\\?\C:\songs\song.txt", "\\?\UNC\server\share\song.txt"), which the host
// takes as it stands, with no limit of 260 characters and no part read as a
// device such as AUX or NUL. The host does nothing more to such a name, so the
// program does here what it would otherwise do: finds the full path, turns
// '/' into '\' and resolves "." and ".." parts.

// Whether `name` starts in a device form ("\\?\", "\\.\", either slash).
bool is_device_form(std::string_view name);

// What a relative Windows name starts from, as a name the host can make a
// full path of: "C:" for a name relative to a drive's current directory
// ("C:song.txt"), "." for one relative to the process's current directory or
// to its root ("song.txt", "\Music\song.txt"). Nothing for a full name.
std::optional<std::string> starting_directory(std::string_view name);

// `name` in extended form. `current_directory` is the full path of what
// starting_directory gives for it (not used for a full name); when the host
// could give none (empty), the name is left as it is. The last part of the name is taken as it
// stands: its trailing dots and blanks have been dropped already
// (file_name_as_written). A name already in a device form ("\\?\", "\\.\")
// and the empty name are left as they are.
std::string extended_path(std::string_view name, std::string_view current_directory);

// The name that the file calls of a host with `rules` take for `name`: its
// extended form on Windows, the name itself elsewhere.
std::string host_file_name(name_rules rules, std::string_view name);
