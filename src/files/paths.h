#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files/name_rules.h"

// Where the last part of `path` starts: behind its last separator ('/', or
// on Windows also '\' and a drive's ':'); 0 for a bare name. The one rule for
// where a name's folder part ends.
std::size_t entry_start(name_rules rules, std::string_view path);

// The folder part of `path` with its final separator; empty for a bare name.
std::string folder_part(name_rules rules, std::string_view path);
