#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/name_rules.h"

// Whether `name` holds a '*' or '?', which no Windows file name can: there
// the program expands such a name itself, as no shell does it for it.
bool holds_wildcard(std::string_view name);

// The listings that `pattern` stands for, given the names of the files it
// matched in its folder: each name lowered behind the pattern's folder part
// as written ("songs\" of "songs\*.txt", "C:" of "C:*.txt"), in name order.
std::vector<std::string> matched_listings(std::string_view pattern, std::vector<std::string> found);

// The listings that `input_name` stands for on a host with `rules`: when it
// holds a wildcard and matches files, those; otherwise the name itself.
std::vector<std::string> listings_named(name_rules rules, const std::string& input_name);
