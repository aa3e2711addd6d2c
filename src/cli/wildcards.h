#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/name_rules.h"
#include "platform/files_and_folders.h"

// Whether `name` holds a '*' or '?', which no Windows file name can: there
// the program expands such a name itself, as no shell does it for it.
bool holds_wildcard(std::string_view name);

// Whether `name` matches `pattern`, whole: '*' stands for any run of
// characters, none included, '?' for exactly one character (a whole UTF-8
// sequence), and every other character for itself, A to Z matching a to z.
// The same on every host, whatever the host's own search would match.
bool wildcard_matches(std::string_view pattern, std::string_view name);

// The listings that `pattern` stands for, given the files in its folder:
// those whose names its last part matches, hidden and system files left out
// (they are converted only when named on their own), each name lowered
// behind the pattern's folder part as written ("songs\" of "songs\*.txt",
// "C:" of "C:*.txt"), in name order.
std::vector<std::string> matched_listings(std::string_view pattern,
                                          const std::vector<platform::folder_file>& found);

// The listings that `input_name` stands for on a host with `rules`: when it
// holds a wildcard and matches files, those; otherwise the name itself.
std::vector<std::string> listings_named(name_rules rules, const std::string& input_name);
