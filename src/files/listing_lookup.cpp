#include "files/listing_lookup.h"

#include "files/resolver.h"
#include "files/retries.h"
#include "files/windows_paths.h"

namespace {

located_listing open_resolved(resolved_entry resolved)
{
    located_listing listing;
    listing.refused = resolved.refused;
    listing.error = resolved.error;
    if (listing.refused != refusal::none || listing.error) {
        return listing;
    }
    switch (resolved.entry.facts.kind) {
    case platform::entry_kind::missing:
        listing.error = platform::no_entry_error();
        return listing;
    case platform::entry_kind::directory:
        listing.error = platform::folder_to_read_error();
        return listing;
    default:
        break;
    }
    platform::opened_file opened =
        platform::open_held_for_reading(*resolved.place, resolved.name, resolved.entry);
    listing.opened = std::move(opened.opened);
    listing.error = opened.error;
    if (!listing.opened) {
        return listing;
    }
    // The converted file goes beside the name, not beside a file that a link
    // there leads to.
    const bool link = resolved.named_place.has_value();
    listing.place.emplace(std::move(link ? *resolved.named_place : *resolved.place));
    listing.place_facts = link ? resolved.named_place_facts : resolved.place_facts;
    listing.entry_name = std::move(link ? resolved.named_name : resolved.name);
    return listing;
}

// Whether the lookup ends here: with the listing, a refusal, or an error
// other than that nothing has the name.
bool found_or_failed(const located_listing& listing)
{
    return listing.opened || listing.refused != refusal::none ||
        platform::kind_of(listing.error) != platform::error_kind::missing;
}

} // namespace

located_listing open_listing(name_rules rules, std::string_view typed, std::string_view lowered)
{
    if (typed != lowered) {
        located_listing exact = open_resolved(resolve_name(rules, typed, walk_form::named));
        if (found_or_failed(exact)) {
            return exact;
        }
    }
    // Typed as it is, the lowered name is what was named.
    located_listing listing = open_resolved(
        resolve_name(rules, lowered, typed == lowered ? walk_form::named : walk_form::lowered));
    // Where the host matches names regardless of case, the lowered name has
    // been matched already, part by part, in every folder not marked
    // case-sensitive.
    if (rules == name_rules::windows || found_or_failed(listing)) {
        return listing;
    }
    return open_resolved(resolve_name(rules, lowered, walk_form::case_matched));
}

located_listing locate_listing(std::string_view typed, std::string_view lowered)
{
    const name_rules rules = host_name_rules();
    const std::string typed_path = host_file_name(rules, typed);
    const std::string lowered_path = host_file_name(rules, lowered);
    return retried_while([&] { return open_listing(rules, typed_path, lowered_path); },
                         held_by_another_program);
}
