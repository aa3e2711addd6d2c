#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files_and_folders.h"
#include "platform/host_errors.h"
#include "platform/replacement_calls.h"

// The calls a walk from a name to an entry takes: one part at a time, each
// relative to the folder that holds it, a link never followed by the host.
namespace platform {

// Where a walk starts: the root folder, for a name or a link's text starting
// with '/' (nothing where no link is ever seen and names are taken whole,
// Windows), or the current one. Such a folder and those a walk goes into
// are held only to go on from and to ask about (POSIX `O_PATH`): going
// through a folder needs no right to read it.
opened_folder root_folder();
opened_folder current_folder();

// An entry of a folder, held as itself to learn its facts and go on from
// it; never read or written through the hold. A link is held, not followed.
struct held_entry {
    owned_file held;
    // Those of what was held, not of a name looked up again; kind missing
    // when the folder has no such entry.
    entry_facts facts;
};

held_entry hold_entry(const folder& place, std::string_view name);

// `place` held a second time, as it is held.
opened_folder copy_folder(const folder& place);

// `place` opened again as a folder whose entries are read, made, renamed and
// flushed, as the replacement calls take it.
opened_folder usable_folder(const folder& place);

// The facts of `place` itself.
entry_facts folder_facts(const folder& place);

// The folder `entry`, held as `name` in `place`, to go on from, as a walk's
// folders are held; the host's error where it is no folder.
opened_folder enter_folder(const folder& place, std::string_view name, held_entry entry);

// The text of the link `entry`, held as `name` in `place`.
link_text link_of(const folder& place, std::string_view name, const held_entry& entry);

// What the link `entry`, held as `name` in `place`, leads to, held, where
// the host makes such links for open files (Linux's /proc/PID/fd and the
// like), whose text names no path ("pipe:[1234]"); kind missing for any
// other link, whose text is walked instead.
held_entry hold_open_file_link(const folder& place, std::string_view name, const held_entry& entry);

// The names in `place` that `kept` keeps, "." and ".." among them where the
// host lists them and `kept` keeps them, in no set order. Each name is asked
// about as it is read, so a folder of many entries costs no copy of each.
folder_entries entries_in(const folder& place, const std::function<bool(std::string_view)>& kept);

// Opens the very file `entry`, held as `name` in `place`, for reading.
opened_file open_held_for_reading(const folder& place, std::string_view name,
                                  const held_entry& entry);

} // namespace platform
