/*
 * Walks from the converted file's name to the entry behind it and sorts the result into missing,
 * regular, special, refused or failed. Refusals and errors from the walk end it before the folder
 * is made usable, and only then is the entry compared with the listing.
 */
#include "files/output_target.h"

#include "files/resolver.h"
#include "files/shared_folders.h"

output_target find_output_target(platform::folder place, const platform::entry_facts& place_facts,
                                 std::string_view name, const platform::entry_facts& listing)
{
    resolved_entry resolved = resolve_from(std::move(place), place_facts, name, walk_form::named);
    output_target target;
    // The walk reports someone else's regular file through `others` without refusing it, since
    // reading one is allowed; writing over it is refused here.
    target.refused = resolved.others && resolved.entry.facts.kind == platform::entry_kind::regular
        ? refusal::other_users_file
        : resolved.refused;
    target.error = resolved.error;
    if (target.refused != refusal::none || target.error) {
        return target;
    }
    // Where the walk only went through, the folder is opened for the
    // replacement's calls.
    platform::opened_folder usable = platform::usable_folder(*resolved.place);
    if (!usable.opened) {
        target.error = usable.error;
        return target;
    }
    target.place.emplace(std::move(*usable.opened));
    target.entry_name = std::move(resolved.name);
    const platform::entry_facts& entry = resolved.entry.facts;
    switch (entry.kind) {
    case platform::entry_kind::missing:
        break;
    case platform::entry_kind::directory:
        target.error = platform::is_a_folder_error();
        break;
    default:
        // Without the listing's facts its identity cannot be compared, so that error ends the
        // lookup for an existing entry.
        if (listing.error) {
            target.error = listing.error;
        } else if (entry.identity == listing.identity) {
            // Compared before the kind is looked at, so a special file that is itself the listing
            // is refused too.
            target.refused = refusal::leads_to_listing;
        } else if (entry.kind == platform::entry_kind::regular) {
            target.kind = target_kind::regular;
            target.permissions = kept_permissions(entry, platform::user_number());
            target.read_only = entry.read_only;
            target.hidden = entry.hidden;
        } else {
            target.kind = target_kind::special;
        }
    }
    return target;
}
