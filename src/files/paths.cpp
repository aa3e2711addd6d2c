/*
 * Splits a path at its last separator: "a/b.mml" has its entry start at 2 and its folder part is
 * "a/".
 */
#include "files/paths.h"

std::size_t entry_start(name_rules rules, std::string_view path)
{
    const std::size_t separator =
        path.find_last_of(rules == name_rules::windows ? std::string_view("\\/:") : "/");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

std::string folder_part(name_rules rules, std::string_view path)
{
    return std::string(path.substr(0, entry_start(rules, path)));
}
