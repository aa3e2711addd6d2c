#include "files/shared_folders.h"

namespace {

constexpr unsigned sticky = 01000;
constexpr unsigned group_may_write = 0020;
constexpr unsigned others_may_write = 0002;

} // namespace

refusal shared_folder_refusal(const platform::entry_facts& entry,
                              const platform::entry_facts& folder, unsigned user)
{
    if ((folder.mode & sticky) == 0 || entry.owner == user || entry.owner == folder.owner) {
        return refusal::none;
    }
    if (entry.kind == platform::entry_kind::link) {
        return (folder.mode & others_may_write) != 0 ? refusal::other_users_link : refusal::none;
    }
    if ((folder.mode & (group_may_write | others_may_write)) == 0) {
        return refusal::none;
    }
    switch (entry.kind) {
    case platform::entry_kind::fifo:
        return refusal::other_users_fifo;
    case platform::entry_kind::regular:
        return refusal::other_users_file;
    default:
        return refusal::none;
    }
}

std::optional<unsigned> kept_permissions(const platform::entry_facts& replaced,
                                         const platform::entry_facts&, unsigned)
{
    // The permission bits only: set-user-ID and the like mean nothing on a
    // converted file.
    return replaced.mode & 0777;
}
