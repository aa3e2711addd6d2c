#pragma once

#include <optional>

#include "files/refusal.h"
#include "platform/files_and_folders.h"

// A folder that users other than its owner may write (the world or a group)
// and where only an entry's owner may remove or rename it (sticky), such as
// the system's temporary folder: anyone there can leave a link, FIFO or file
// at a name another user's run is about to write.
bool is_shared_folder(const platform::entry_facts& folder);

// Why `entry`, in `folder`, is not to be followed, opened or written through
// by `user`: in a shared folder, a link, FIFO or regular file that neither
// the user nor the folder's owner owns.
refusal shared_folder_refusal(const platform::entry_facts& entry,
                              const platform::entry_facts& folder, unsigned user);

// The permission bits a regular file `replaced` in `folder` gives the file
// that replaces it, or nothing when the new file gets those of any new file:
// in a shared folder, only the user's own file with no other name gives its
// own, since anyone there may link another user's file at the name.
std::optional<unsigned> kept_permissions(const platform::entry_facts& replaced,
                                         const platform::entry_facts& folder, unsigned user);
