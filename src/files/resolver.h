#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/name_rules.h"
#include "files/refusal.h"
#include "platform/entry_walk.h"

// The one walk from a name to an entry, for every name the program resolves:
// the listing's name as typed, its lowered form, its parts matched
// regardless of case, and each link on the way to the converted file. Each
// part is held relative to the folder held before it, a link never followed
// by the host, and judged by the facts of what was held, by the rule of
// shared_folders.h.

// How a walk takes someone else's entry in a shared folder.
enum class walk_form {
    // A name as the user typed it, or a link's text: someone else's link,
    // FIFO or device refuses the walk; someone else's folder is gone into,
    // and their regular file at the end is the entry found.
    named,
    // The lowered form of a name: someone else's entry is passed over, as if
    // the folder had none of that name.
    lowered,
    // The lowered form with each part that names no entry of the user's or
    // root's (where someone else's is passed over) matched to one
    // regardless of ASCII case: of several, the first byte-wise.
    case_matched,
};

struct resolved_entry {
    // The folder that holds the entry, held open, its facts, and the entry's
    // name there (as matched).
    std::optional<platform::folder> place;
    platform::entry_facts place_facts;
    std::string name;
    // Kind missing when the folder has no entry of that name (or someone
    // else's, passed over). Links at the end are followed.
    platform::held_entry entry;
    // Someone else's regular file, found by a name as typed.
    bool others = false;
    // Where the path's own last part is a link: the folder that holds the
    // link, its facts and the link's name (as matched).
    std::optional<platform::folder> named_place;
    platform::entry_facts named_place_facts;
    std::string named_name;
    refusal refused = refusal::none;
    platform::host_error error;
};

// Walks `path`, on a host with `rules`.
resolved_entry resolve_name(name_rules rules, std::string_view path, walk_form form);

// Walks `path` from the folder `start`, whose facts are `start_facts`.
resolved_entry resolve_from(platform::folder start, const platform::entry_facts& start_facts,
                            std::string_view path, walk_form form);
