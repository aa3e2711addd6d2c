#include "files/output_target.h"

#include "files/paths.h"
#include "files/shared_folders.h"

namespace {

using platform::entry_kind;

output_target failed(platform::host_error error)
{
    output_target target;
    target.error = error;
    return target;
}

} // namespace

output_target find_output_target(const file_questions& files, name_rules rules,
                                 std::string_view name, const platform::entry_facts& listing)
{
    // As many links as the host itself follows before giving up.
    constexpr int longest_chain = 40;
    std::string path(name);
    platform::entry_facts entry;
    platform::entry_facts holder;
    for (int hop = 0;; ++hop) {
        if (path.empty() || path.back() == '/') {
            return failed(platform::is_a_folder_error());
        }
        entry = files.entry_at(path);
        if (entry.error) {
            return failed(entry.error);
        }
        if (entry.kind == entry_kind::missing) {
            break;
        }
        holder = files.folder_at(folder_part(rules, path));
        if (holder.error) {
            return failed(holder.error);
        }
        output_target target;
        if ((target.refused = shared_folder_refusal(entry, holder, files.user())) !=
            refusal::none) {
            return target;
        }
        if (entry.kind != entry_kind::link) {
            break;
        }
        const platform::link_text text = files.read_link(path);
        if (text.error) {
            return failed(text.error);
        }
        if (hop == longest_chain || text.text.empty()) {
            return failed(platform::too_many_links_error());
        }
        path = text.text.front() == '/' ? text.text : folder_part(rules, path) + text.text;
    }
    output_target target;
    target.folder_path = folder_part(rules, path);
    target.entry_name = path.substr(target.folder_path.size());
    switch (entry.kind) {
    case entry_kind::missing:
        break;
    case entry_kind::directory:
        target.error = platform::is_a_folder_error();
        break;
    default:
        if (listing.error) {
            target.error = listing.error;
        } else if (entry.identity == listing.identity) {
            target.refused = refusal::leads_to_listing;
        } else if (entry.kind == entry_kind::regular) {
            target.kind = target_kind::regular;
            target.permissions = kept_permissions(entry, holder, files.user());
            target.read_only = entry.read_only;
            target.hidden = entry.hidden;
        } else {
            target.kind = target_kind::special;
        }
    }
    return target;
}
