/*
 * Judges by owner and mode bits alone who could have placed an entry: is_others_entry builds on
 * is_shared_folder, and others_entry_refusal turns the entry's kind into a refusal.
 */
#include "files/shared_folders.h"

namespace {

constexpr unsigned group_may_write = 0020;
constexpr unsigned others_may_write = 0002;
constexpr unsigned root = 0;

} // namespace

bool is_shared_folder(const platform::entry_facts& folder, unsigned user)
{
    // The user's own folder of mode 0775 is shared, since 0775 & 0022 leaves 0020; one of 0755 is
    // not.
    return (folder.owner != user && folder.owner != root) ||
        (folder.mode & (group_may_write | others_may_write)) != 0;
}

bool is_others_entry(const platform::entry_facts& entry, const platform::entry_facts& folder,
                     unsigned user)
{
    return entry.owner != user && entry.owner != root && is_shared_folder(folder, user);
}

// Looks at the kind alone, so whose entry it is must be settled beforehand.
refusal others_entry_refusal(platform::entry_kind kind)
{
    switch (kind) {
    case platform::entry_kind::link:
        return refusal::other_users_link;
    case platform::entry_kind::fifo:
        return refusal::other_users_fifo;
    case platform::entry_kind::special:
        return refusal::other_users_device;
    case platform::entry_kind::regular:
        return refusal::other_users_file;
    default:
        return refusal::none;
    }
}

std::optional<unsigned> kept_permissions(const platform::entry_facts& replaced, unsigned user)
{
    // The permission bits only: set-user-ID and the like mean nothing on a
    // converted file.
    if (replaced.owner == user && replaced.links == 1) {
        // A mode of 04755 gives 0755.
        return replaced.mode & 0777;
    }
    return std::nullopt;
}
