#include "cli/wildcards.h"

#include <algorithm>
#include <optional>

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
    return name.find_first_of("*?") != std::string_view::npos;
}

// Greedy, going back only to the last '*' seen: a later '*' can stand for
// all that an earlier one could, so a match is never missed, in time linear
// in the name for each '*'.
bool wildcard_matches(std::string_view pattern, std::string_view name)
{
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

std::vector<std::string> matched_listings(std::string_view pattern,
                                          const std::vector<platform::folder_file>& found)
{
    const std::size_t folder_end = entry_start(name_rules::windows, pattern);
    const std::string_view folder = pattern.substr(0, folder_end);
    const std::string_view entry_pattern = pattern.substr(folder_end);
    std::vector<std::string> listings;
    for (const platform::folder_file& file : found) {
        if (!file.hidden && wildcard_matches(entry_pattern, file.name)) {
            listings.push_back(std::string(folder).append(lower_copy(file.name)));
        }
    }
    std::sort(listings.begin(), listings.end());
    return listings;
}

std::vector<std::string> listings_named(name_rules rules, const std::string& input_name)
{
    if (holds_wildcard(input_name)) {
        const std::vector<std::string> matched = matched_listings(
            input_name, platform::files_in_folder_of(host_file_name(rules, input_name)));
        if (!matched.empty()) {
            return matched;
        }
    }
    return {input_name};
}
