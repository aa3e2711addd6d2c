#pragma once

#include <string>
#include <string_view>

#include "files/name_rules.h"

// The folder part of `path` with its final separator ('/', or on Windows
// also '\' and a drive's ':'); empty for a bare name.
std::string folder_part(name_rules rules, std::string_view path);
