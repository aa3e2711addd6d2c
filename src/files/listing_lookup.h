#pragma once

#include <string>
#include <string_view>

#include "files/file_questions.h"
#include "files/name_rules.h"
#include "platform/host_errors.h"

struct opened_listing {
    platform::owned_file opened;
    // The path opened: `typed` or `lowered` itself, or where names are
    // case-sensitive and neither names a file, `lowered` with each part
    // matched to an entry regardless of ASCII case. Always as long as
    // `lowered`, which it differs from in the case of letters only.
    std::string path;
    platform::host_error error;
};

// Opens the listing for reading: the name as typed when an entry has exactly
// that name, otherwise the lowered name, then, where names are case-sensitive
// (POSIX), the lowered name matched part by part regardless of case. On
// Windows the host matches the lowered name regardless of case itself, except
// in a folder marked case-sensitive, where the name as typed comes first as
// everywhere. A directory is no listing.
opened_listing open_listing(name_rules rules, std::string_view typed, std::string_view lowered);

struct matched_path {
    std::string path;
    // Set when an answer the match needs could not be learned.
    platform::host_error error;
};

// `path` with each part that names no entry exactly replaced by the entry it
// matches regardless of ASCII case, as a case-insensitive host would find it:
// of several, the first byte-wise. In a shared folder an entry that is not to
// be followed or opened there is passed over; a part that nothing matches is
// kept as it is.
matched_path match_path_case(const file_questions& files, std::string_view path);
