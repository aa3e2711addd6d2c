#pragma once

#include <string>
#include <string_view>

#include "files/name_rules.h"

struct converted_names {
    // The converted file's entry, in the folder that holds the listing.
    std::string entry;
    // What messages call it: the listing's name as written, lowered, with
    // ".mml" behind it.
    std::string shown;
};

// The converted file of a listing that `input_name` (as written, lowered)
// named, that its folder holds as `opened_entry` (as matched) and as
// `entry_on_disk` in its long form (empty where the host has no other):
// named after that entry, A to Z lowered, with ".mml" behind it. So a short
// name ("MY_S~00T.TXT") gives the long one's converted file ("my
// song.txt.mml"), which messages name too, behind the folder part the user
// wrote.
converted_names converted_names_of(name_rules rules, std::string_view input_name,
                                   std::string_view opened_entry, std::string_view entry_on_disk);
