#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/name_rules.h"
#include "platform/files_and_folders.h"

// Whether `name` holds a '*' or '?', which no Windows file name can: there
// the program expands such a name itself, as no shell does it for it. A
// device form's '?' ("\\?\C:\song.txt") is no wildcard.
bool holds_wildcard(std::string_view name);

// Whether `name` matches `pattern`, whole: '*' stands for any run of
// characters, none included, '?' for exactly one character (a whole UTF-8
// sequence), and every other character for itself, A to Z matching a to z.
// A pattern ending in ".*" also matches the names its part before ".*"
// matches, as cmd has it: "*.*" is every name, "song.*" takes "song" too.
// The same on every host, whatever the host's own search would match.
bool wildcard_matches(std::string_view pattern, std::string_view name);

// The listings that `pattern` stands for, given the files in its folder:
// those whose names its last part matches, each under its name as the
// folder gives it behind the pattern's folder part as written ("songs\" of
// "songs\*.txt", "C:" of "C:*.txt"). Left out: hidden and system files
// (converted only when named on their own) and converted files (names
// ending in ".mml", any case), so that a second run converts no first run's
// output. Grouped by the converted file each would get: names that differ
// in the case of A to Z alone ("Song.txt", "song.txt") share a group, every
// other name has one of its own. Groups in the order of their lowered names,
// and names in a group byte-wise.
std::vector<std::vector<std::string>>
matched_listings(std::string_view pattern, const std::vector<platform::folder_file>& found);

// The listings that `input_name` stands for on a host with `rules`, grouped
// as above: when it holds a wildcard and matches files, those; otherwise
// the name itself.
std::vector<std::vector<std::string>> listings_named(name_rules rules,
                                                     const std::string& input_name);
