#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/name_rules.h"
#include "files/refusal.h"
#include "platform/entry_walk.h"

struct located_listing {
    platform::owned_file opened;
    // The folder that holds the listing, held open, its facts, and the
    // listing's entry there: `typed`'s or `lowered`'s last part, or where
    // names are case-sensitive and neither names a file, the entry the
    // lowered one matched regardless of case.
    std::optional<platform::folder> place;
    platform::entry_facts place_facts;
    std::string entry_name;
    refusal refused = refusal::none;
    platform::host_error error;
};

// Finds and opens the listing for reading, by the one walk (resolver.h):
// the name as typed when an entry has exactly that name, otherwise the
// lowered name, then, where names are case-sensitive (POSIX), the lowered
// name matched part by part regardless of case; the two forms the program
// makes pass over what belongs to someone else in a shared folder. On
// Windows the host matches the lowered name regardless of case itself,
// except in a folder marked case-sensitive, where the name as typed comes
// first as everywhere. A directory is no listing. Both names are as the
// host's file calls take them (host_file_name).
located_listing open_listing(name_rules rules, std::string_view typed, std::string_view lowered);

// As open_listing, for names as written (file_name_as_written), on this
// host, tried again for a while as long as another program holds the file.
located_listing locate_listing(std::string_view typed, std::string_view lowered);
