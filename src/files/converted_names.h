#pragma once

#include <string>
#include <string_view>

#include "files/name_rules.h"

struct converted_names {
    // Where the converted file goes, in the form the host's file calls take.
    std::string path;
    // What messages call it: the listing's name as written, lowered, with
    // ".mml" behind it.
    std::string shown;
};

// The converted file of a listing that `input_name` (as written, lowered)
// named, that was opened under `opened` and whose folder holds it as
// `entry_on_disk` (empty where the host cannot tell): beside the listing,
// in the folder as opened, named after that entry, A to Z lowered, with
// ".mml" behind it. So a short name ("MY_S~00T.TXT") gives the long one's
// converted file ("my song.txt.mml"), which messages name too, behind the
// folder part the user wrote.
converted_names converted_names_of(name_rules rules, std::string_view input_name,
                                   std::string_view opened, std::string_view entry_on_disk);
