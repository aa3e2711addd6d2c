/*
 * Resolves a path to a held entry by taking one part at a time from a stack of steps. Each part is
 * held in the current folder, judged by its owner, and then entered, returned, or, for a link,
 * replaced by the parts of the link's text. `place` and `place_facts` describe the folder the walk
 * stands in and must change together, because ownership is judged against them. resolve_name
 * chooses the starting folder and resolve_from does the walking; failures and refusals come back
 * inside the result.
 */
#include "files/resolver.h"

#include <algorithm>
#include <vector>

#include "files/paths.h"
#include "files/shared_folders.h"
#include "text/text_operations.h"

namespace {

using platform::entry_kind;
using platform::held_entry;

// As many links as the host itself follows before giving up.
constexpr int longest_chain = 40;

// The form belongs to the part, not to the walk: a link's text is taken as named while the parts
// still waiting below it keep their own form.
struct step {
    std::string name;
    walk_form form;
};

// The parts of `path` onto `steps`, the first last, so that the walk takes
// them from the back. A path ending in '/' ends in ".", which must be a
// folder.
void push_parts(std::vector<step>& steps, std::string_view path, walk_form form)
{
    std::vector<step> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string_view part = path.substr(at, slash - at);
        if (!part.empty()) {
            // Empty parts from a leading or doubled '/' are dropped, so "a//b" gives "a" and "b".
            parts.push_back({std::string(part), form});
        } else if (slash == path.size() && at > 0) {
            // "a/" reaches this with `at` 2 and size 2, and adds "."; an empty path has `at` 0 and
            // adds nothing.
            parts.push_back({".", form});
        }
        at = slash + 1;
    }
    // Appended on top of what is left: with "b" waiting, a link to "x/y" makes the stack b, y, x,
    // so the walk takes x, y and then b.
    steps.insert(steps.end(), parts.rbegin(), parts.rend());
}

resolved_entry failed(platform::host_error error)
{
    resolved_entry resolved;
    resolved.error = error;
    return resolved;
}

resolved_entry refused(refusal why)
{
    resolved_entry resolved;
    resolved.refused = why;
    return resolved;
}

bool same_ignoring_ascii_case(std::string_view left, std::string_view right)
{
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [](char a, char b) { return lowered_letter(a) == lowered_letter(b); });
}

struct case_match {
    std::string name;
    held_entry entry;
    platform::host_error error;
};

// The first entry of `place` byte-wise, other than `part` itself, that
// `part` matches regardless of case and that is nobody else's; kind missing
// when there is none.
case_match match_case(const platform::folder& place, const platform::entry_facts& place_facts,
                      std::string_view part, unsigned user)
{
    platform::folder_entries listed = platform::entries_in(place, [&](std::string_view name) {
        return name != part && same_ignoring_ascii_case(name, part);
    });
    // A folder that cannot be opened for listing counts as having no match, while an error in an
    // opened one ends the walk.
    if (!listed.opened) {
        return {};
    }
    if (listed.error) {
        return {{}, {}, listed.error};
    }
    // Sorting makes the choice independent of the order the host lists in: "SONG.MML" comes before
    // "Song.mml", as 'O' is a smaller byte than 'o'.
    std::sort(listed.names.begin(), listed.names.end());
    for (std::string& name : listed.names) {
        held_entry entry = platform::hold_entry(place, name);
        if (entry.facts.error) {
            return {{}, {}, entry.facts.error};
        }
        // An entry gone since the listing, or someone else's, gives way to the next name.
        if (entry.facts.kind != entry_kind::missing &&
            !is_others_entry(entry.facts, place_facts, user)) {
            return {std::move(name), std::move(entry), {}};
        }
    }
    return {};
}

} // namespace

resolved_entry resolve_from(platform::folder start, const platform::entry_facts& start_facts,
                            std::string_view path, walk_form form)
{
    const unsigned user = platform::user_number();
    std::optional<platform::folder> place;
    place.emplace(std::move(start));
    platform::entry_facts place_facts = start_facts;
    if (place_facts.error) {
        return failed(place_facts.error);
    }
    std::vector<step> steps;
    push_parts(steps, path, form);
    // An empty path has no parts and names no entry.
    if (steps.empty()) {
        return failed(platform::no_entry_error());
    }
    // Counted over the whole walk, links in the middle of the path included, so links that lead to
    // each other end at the 41st.
    int links = 0;
    resolved_entry resolved;
    while (!steps.empty()) {
        step part = std::move(steps.back());
        steps.pop_back();
        const bool last = steps.empty();
        // The folder itself and the one above it are where the walk stands
        // or came through, whoever owns them.
        const bool judged = part.name != "." && part.name != "..";
        held_entry entry = platform::hold_entry(*place, part.name);
        if (entry.facts.error) {
            return failed(entry.facts.error);
        }
        bool others = judged && entry.facts.kind != entry_kind::missing &&
            is_others_entry(entry.facts, place_facts, user);
        if (judged && part.form == walk_form::case_matched &&
            (others || entry.facts.kind == entry_kind::missing)) {
            case_match matched = match_case(*place, place_facts, part.name, user);
            if (matched.error) {
                return failed(matched.error);
            }
            if (matched.entry.facts.kind != entry_kind::missing) {
                // The matched spelling replaces the part's name, because the later calls and the
                // result must use the name the folder really has.
                part.name = std::move(matched.name);
                entry = std::move(matched.entry);
                others = false;
            }
        }
        // With no match either, someone else's entry is blanked to kind missing, so the walk ends
        // as if the name were free or absent.
        if (others && part.form != walk_form::named) {
            entry = held_entry();
            others = false;
        }
        // Only a named part gets here with `others` still set.
        if (others && entry.facts.kind != entry_kind::regular &&
            entry.facts.kind != entry_kind::directory) {
            return refused(others_entry_refusal(entry.facts.kind));
        }
        // A missing last part is a result, not an error: the folder and name are returned so that
        // a file can be created there. A missing earlier part leaves nothing to walk into.
        if (entry.facts.kind == entry_kind::missing) {
            if (!last) {
                return failed(platform::no_entry_error());
            }
            resolved.place.emplace(std::move(*place));
            resolved.place_facts = place_facts;
            resolved.name = std::move(part.name);
            return resolved;
        }
        // Recorded once, for the first link met as the last step; later links in the chain leave
        // it alone. The folder is copied because the walk goes on from `place`.
        if (entry.facts.kind == entry_kind::link && !resolved.named_place && last) {
            platform::opened_folder copy = platform::copy_folder(*place);
            if (!copy.opened) {
                return failed(copy.error);
            }
            resolved.named_place.emplace(std::move(*copy.opened));
            resolved.named_place_facts = place_facts;
            resolved.named_name = part.name;
        }
        if (entry.facts.kind == entry_kind::link) {
            // A link to an open file, such as /dev/stdin's to a pipe, is the
            // host's to follow: its text is no name.
            held_entry opened = platform::hold_open_file_link(*place, part.name, entry);
            if (opened.facts.error) {
                return failed(opened.facts.error);
            }
            // Kind missing here means that this is no such link, and its text is followed below.
            if (opened.facts.kind != entry_kind::missing) {
                entry = std::move(opened);
            }
        }
        if (entry.facts.kind == entry_kind::link) {
            const platform::link_text text = platform::link_of(*place, part.name, entry);
            if (text.error) {
                return failed(text.error);
            }
            if (++links > longest_chain) {
                return failed(platform::too_many_links_error());
            }
            if (text.text.empty()) {
                return failed(platform::no_entry_error());
            }
            // Text that starts with '/' restarts at the root; other text goes on from the folder
            // that holds the link, so `place` stays.
            if (text.text.front() == '/') {
                platform::opened_folder root = platform::root_folder();
                if (!root.opened) {
                    return failed(root.error);
                }
                place.emplace(std::move(*root.opened));
                place_facts = platform::folder_facts(*place);
                if (place_facts.error) {
                    return failed(place_facts.error);
                }
            }
            // What the link says, as its owner wrote it.
            push_parts(steps, text.text, walk_form::named);
            continue;
        }
        if (last) {
            resolved.place.emplace(std::move(*place));
            resolved.place_facts = place_facts;
            resolved.name = std::move(part.name);
            resolved.entry = std::move(entry);
            // Can be set for someone else's folder as well as for a regular file, so
            // find_output_target checks the kind too.
            resolved.others = others;
            return resolved;
        }
        // Copied before the entry is moved away, as these become the facts of the folder the next
        // part is judged in.
        const platform::entry_facts entered = entry.facts;
        platform::opened_folder next = platform::enter_folder(*place, part.name, std::move(entry));
        if (!next.opened) {
            return failed(next.error);
        }
        place.emplace(std::move(*next.opened));
        place_facts = entered;
    }
    return failed(platform::no_entry_error());
}

resolved_entry resolve_name(name_rules rules, std::string_view path, walk_form form)
{
    // Where the host follows links and matches names itself, the folder part
    // is taken whole, as its every file call takes it.
    const bool whole_folder = rules == name_rules::windows;
    // On Windows "C:\songs\a.mml" gives 9, so "C:\songs\" is opened whole and only "a.mml" is
    // walked; elsewhere every part is walked.
    const std::size_t walked = whole_folder ? entry_start(rules, path) : 0;
    platform::opened_folder start = whole_folder
        ? platform::open_folder(std::string(path.substr(0, walked)))
        : path.starts_with('/') ? platform::root_folder()
                                : platform::current_folder();
    if (!start.opened) {
        return failed(start.error);
    }
    // An error in these facts is returned by resolve_from before it takes a step.
    const platform::entry_facts facts = platform::folder_facts(*start.opened);
    return resolve_from(std::move(*start.opened), facts, path.substr(walked), form);
}
