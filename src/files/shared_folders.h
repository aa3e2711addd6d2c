#pragma once

#include <optional>

#include "files/refusal.h"
#include "platform/files_and_folders.h"

// Why `entry`, in `folder`, is not to be followed, opened or written through
// by `user`: the host's protections for sticky folders at their strictest.
// Another user's link is not followed in a sticky folder that everyone may
// write to, and another user's FIFO or file is not opened in one that the
// group or everyone may write to, unless the folder's owner owns it too.
refusal shared_folder_refusal(const platform::entry_facts& entry,
                              const platform::entry_facts& folder, unsigned user);

// The permission bits a regular file `replaced` in `folder` gives the file
// that replaces it, or nothing when the new file gets those of any new file.
std::optional<unsigned> kept_permissions(const platform::entry_facts& replaced,
                                         const platform::entry_facts& folder, unsigned user);
