#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/refusal.h"
#include "platform/entry_walk.h"

// What stands at the converted file's name, once any chain of links is
// followed.
enum class target_kind {
    missing,
    regular,
    // A device, FIFO or other special file, written directly.
    special,
};

struct output_target {
    target_kind kind = target_kind::missing;
    // The folder of the entry at the end of the chain, held open, and the
    // entry's name there.
    std::optional<platform::folder> place;
    std::string entry_name;
    // The bits the new file takes from a regular file there, or nothing when
    // it gets those of any new file.
    std::optional<unsigned> permissions;
    // The regular file there is marked read-only, which no replacement on
    // the host passes.
    bool read_only = false;
    // The regular file there is marked hidden, a mark the new file keeps.
    bool hidden = false;
    refusal refused = refusal::none;
    platform::host_error error;
};

// Follows the links at `name` in the folder `place` (whose facts are
// `place_facts`), each hop by the one walk, and refuses what is not to be
// written there: the listing itself (`listing` holds its facts), and
// someone else's link, FIFO, device or file in a shared folder anywhere on
// the chain.
output_target find_output_target(platform::folder place, const platform::entry_facts& place_facts,
                                 std::string_view name, const platform::entry_facts& listing);
