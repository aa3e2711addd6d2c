#pragma once

#include <optional>

#include "files/refusal.h"
#include "platform/files_and_folders.h"

// The one rule for whose entries a run trusts. A folder is shared when
// someone other than the user and root may write it: another user owns it,
// or its group or everyone may write it, sticky or not. Anyone who may write
// there can leave a link, FIFO, device or file at a name another user's run
// is about to read or write, and where the folder is not sticky, can rename
// the user's own entries away as well.
bool is_shared_folder(const platform::entry_facts& folder, unsigned user);

// Whether `entry` in `folder` belongs to someone else: in a shared folder,
// owned by neither `user` nor root. Such an entry is never followed, opened
// as a FIFO or device, gone into by a form of the name the program made
// (lowered, matched regardless of case), or written through; the program's
// own forms of a name pass it over.
bool is_others_entry(const platform::entry_facts& entry, const platform::entry_facts& folder,
                     unsigned user);

// The refusal for someone else's entry of `kind` that a name leads to;
// none for a folder, which a name as typed goes into.
refusal others_entry_refusal(platform::entry_kind kind);

// The permission bits a regular file `replaced` gives the file that replaces
// it, or nothing when the new file gets those of any new file: only the
// user's own file with no other name gives its own, since anyone who may
// link another user's file at the name could otherwise pass on its bits.
std::optional<unsigned> kept_permissions(const platform::entry_facts& replaced, unsigned user);
