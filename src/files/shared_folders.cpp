/*
 * Decides from mode bits and owners whether a folder is shared, which entries in it are refused,
 * and whether a replacement inherits permission bits. Both later decisions rest on the same folder
 * test.
 */
#include "files/shared_folders.h"

namespace {

constexpr unsigned sticky = 01000;
constexpr unsigned group_may_write = 0020;
constexpr unsigned others_may_write = 0002;

} // namespace

bool is_shared_folder(const platform::entry_facts& folder)
{
    // Both conditions are needed: 01777 is shared, but 01755 and 0777 are not.
    return (folder.mode & sticky) != 0 && (folder.mode & (group_may_write | others_may_write)) != 0;
}

refusal shared_folder_refusal(const platform::entry_facts& entry,
                              const platform::entry_facts& folder, unsigned user)
{
    if (!is_shared_folder(folder) || entry.owner == user || entry.owner == folder.owner) {
        return refusal::none;
    }
    switch (entry.kind) {
    case platform::entry_kind::link:
        return refusal::other_users_link;
    case platform::entry_kind::fifo:
        return refusal::other_users_fifo;
    case platform::entry_kind::regular:
        return refusal::other_users_file;
    // Directories and other kinds are not refused here, whoever owns them.
    default:
        return refusal::none;
    }
}

std::optional<unsigned> kept_permissions(const platform::entry_facts& replaced,
                                         const platform::entry_facts& folder, unsigned user)
{
    // The permission bits only: set-user-ID and the like mean nothing on a
    // converted file.
    const unsigned permissions = replaced.mode & 0777;
    // In a shared folder, a file with a second hard link gives no bits, even when the user owns
    // it.
    if (!is_shared_folder(folder) || (replaced.owner == user && replaced.links == 1)) {
        return permissions;
    }
    return std::nullopt;
}
