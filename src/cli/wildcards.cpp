#include "cli/wildcards.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "files/paths.h"
#include "files/windows_paths.h"
#include "text/text_operations.h"

namespace {

// The length of the character that starts `text`: a lead byte and the
// continuation bytes behind it; a stray continuation byte counts alone.
std::size_t character_length(std::string_view text)
{
    std::size_t length = 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xc0) == 0x80) {
        ++length;
    }
    return length;
}

} // namespace

bool holds_wildcard(std::string_view name)
{
    return name.find_first_of("*?", is_device_form(name) ? 4 : 0) != std::string_view::npos;
}

// Greedy, going back only to the last '*' seen: a later '*' can stand for
// all that an earlier one could, so a match is never missed, in time linear
// in the name for each '*'.
bool wildcard_matches(std::string_view pattern, std::string_view name)
{
    if (pattern.ends_with(".*") && wildcard_matches(pattern.substr(0, pattern.size() - 2), name)) {
        return true;
    }
    std::size_t at = 0;
    std::size_t taken = 0;
    std::optional<std::size_t> star;
    std::size_t star_taken = 0;
    while (taken < name.size()) {
        if (at < pattern.size() && pattern[at] == '*') {
            star = ++at;
            star_taken = taken;
        } else if (at < pattern.size() && pattern[at] == '?') {
            ++at;
            taken += character_length(name.substr(taken));
        } else if (at < pattern.size() &&
                   lowered_letter(pattern[at]) == lowered_letter(name[taken])) {
            ++at;
            ++taken;
        } else if (star) {
            at = *star;
            star_taken += character_length(name.substr(star_taken));
            taken = star_taken;
        } else {
            return false;
        }
    }
    while (at < pattern.size() && pattern[at] == '*') {
        ++at;
    }
    return at == pattern.size();
}

std::vector<std::vector<std::string>>
matched_listings(std::string_view pattern, const std::vector<platform::folder_file>& found)
{
    const std::size_t folder_end = entry_start(name_rules::windows, pattern);
    const std::string_view folder = pattern.substr(0, folder_end);
    const std::string_view entry_pattern = pattern.substr(folder_end);
    // Each name beside its lowered form, which its converted file is named
    // after.
    std::vector<std::pair<std::string, std::string>> matched;
    for (const platform::folder_file& file : found) {
        const std::string lowered(lower_copy(file.name));
        if (!file.hidden && !lowered.ends_with(".mml") &&
            wildcard_matches(entry_pattern, file.name)) {
            matched.emplace_back(lowered, file.name);
        }
    }
    std::sort(matched.begin(), matched.end());
    std::vector<std::vector<std::string>> groups;
    for (std::size_t at = 0; at < matched.size(); ++at) {
        if (at == 0 || matched[at].first != matched[at - 1].first) {
            groups.emplace_back();
        }
        groups.back().push_back(std::string(folder).append(matched[at].second));
    }
    return groups;
}

std::vector<std::vector<std::string>> listings_named(name_rules rules,
                                                     const std::string& input_name)
{
    if (holds_wildcard(input_name)) {
        std::vector<std::vector<std::string>> matched = matched_listings(
            input_name, platform::files_in_folder_of(host_file_name(rules, input_name)));
        if (!matched.empty()) {
            return matched;
        }
    }
    return {{input_name}};
}
