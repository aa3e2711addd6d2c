/*
 * Opens a listing by trying names from the most exact to the loosest, moving on only while the
 * error says that the name is missing. The last attempt walks the lowered path from left to right,
 * and each part is looked up in the folder already matched before it. Ambiguous names are settled
 * by byte order, and in shared folders by ownership as well.
 */
#include "files/listing_lookup.h"

#include <algorithm>
#include <optional>

#include "files/shared_folders.h"
#include "platform/files_and_folders.h"
#include "text/text_operations.h"

namespace {

bool same_ascii_case_insensitive(std::string_view left, std::string_view right)
{
    // With both ends given, ranges of unequal length compare unequal, so a match never changes the
    // length of the path.
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [](char a, char b) { return lowered_letter(a) == lowered_letter(b); });
}

struct matched_part {
    std::optional<std::string> entry;
    platform::host_error error;
};

// The entry of `folder` that `part` matches regardless of case.
matched_part find_ignoring_case(const file_questions& files, const std::string& folder,
                                std::string_view part)
{
    const platform::folder_entries listed = files.entries_of(folder);
    if (!listed.opened) {
        // A folder that cannot be opened counts as holding no match, whereas an error while
        // listing it is reported.
        return {};
    }
    if (listed.error) {
        return {std::nullopt, listed.error};
    }
    std::vector<std::string> candidates;
    for (const std::string& name : listed.names) {
        if (same_ascii_case_insensitive(name, part)) {
            candidates.push_back(name);
        }
    }
    // Sorted so that the choice does not depend on the order in which the host lists entries: of
    // "Song" and "SONG", "SONG" comes first.
    std::sort(candidates.begin(), candidates.end());
    if (candidates.empty()) {
        return {};
    }
    const platform::entry_facts holder = files.folder_at(folder);
    if (holder.error) {
        return {std::nullopt, holder.error};
    }
    // Outside a shared folder the first candidate wins at once; inside one, each is checked, and
    // one that has vanished since the listing or would be refused gives way to the next.
    for (const std::string& candidate : candidates) {
        if (!is_shared_folder(holder)) {
            return {candidate, {}};
        }
        const platform::entry_facts entry = files.entry_at(folder + candidate);
        if (entry.error) {
            return {std::nullopt, entry.error};
        }
        if (entry.kind != platform::entry_kind::missing &&
            shared_folder_refusal(entry, holder, files.user()) == refusal::none) {
            return {candidate, {}};
        }
    }
    return {};
}

opened_listing open_at(std::string path)
{
    platform::opened_file opened = platform::open_for_reading(path);
    // The path is moved only after the call that reads it.
    return {std::move(opened.opened), std::move(path), opened.error};
}

// Whether the search ends here: any error but a missing name, such as a denial, is the answer and
// must not be hidden by trying another name.
bool found_or_failed(const opened_listing& listing)
{
    return listing.opened || platform::kind_of(listing.error) != platform::error_kind::missing;
}

} // namespace

matched_path match_path_case(const file_questions& files, std::string_view path)
{
    std::string matched;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const std::string exact = matched + std::string(part);
        // Empty parts come from a leading or doubled slash; like "." and "..", they are copied as
        // they are and not searched for.
        if (part.empty() || part == "." || part == ".." ||
            files.entry_at(exact).kind != platform::entry_kind::missing) {
            matched += part;
        } else {
            const matched_part found = find_ignoring_case(files, matched, part);
            if (found.error) {
                return {std::string(), found.error};
            }
            // An unmatched part stays as written, so opening the result later reports the missing
            // name.
            matched += found.entry.value_or(std::string(part));
        }
        if (slash == std::string_view::npos) {
            break;
        }
        matched += '/';
        path.remove_prefix(slash + 1);
    }
    return {matched, {}};
}

opened_listing open_listing(name_rules rules, std::string_view typed, std::string_view lowered)
{
    if (typed != lowered) {
        opened_listing exact = open_at(std::string(typed));
        if (found_or_failed(exact)) {
            return exact;
        }
    }
    opened_listing listing = open_at(std::string(lowered));
    // Where the host matches names regardless of case, the lowered name has
    // been matched already, part by part, in every folder not marked
    // case-sensitive.
    if (rules == name_rules::windows || found_or_failed(listing)) {
        return listing;
    }
    const matched_path matched = match_path_case(host_files(), lowered);
    if (matched.error) {
        return {{}, std::string(lowered), matched.error};
    }
    // If matching changed nothing, the earlier failure is returned without opening the same path
    // again.
    return matched.path == lowered ? std::move(listing) : open_at(matched.path);
}
