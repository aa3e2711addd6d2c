#include "cli/wildcards.h"

#include <algorithm>

#include "cli/windows_paths.h"
#include "text/text_operations.h"
#include "platform/files_and_folders.h"

bool holds_wildcard(std::string_view name)
{
    return name.find_first_of("*?") != std::string_view::npos;
}

std::vector<std::string> matched_listings(std::string_view pattern, std::vector<std::string> found)
{
    const std::string_view folder = pattern.substr(0, pattern.find_last_of("\\/:") + 1);
    for (std::string& name : found) {
        name = std::string(folder).append(lower_copy(name));
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> listings_named(name_rules rules, const std::string& input_name)
{
    if (holds_wildcard(input_name)) {
        std::vector<std::string> found =
            platform::files_matching(host_file_name(rules, input_name));
        if (!found.empty()) {
            return matched_listings(input_name, std::move(found));
        }
    }
    return {input_name};
}
