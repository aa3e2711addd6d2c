#pragma once

#include <string>
#include <string_view>

#include "platform/replacement_calls.h"

// A new file is written under a name beside the entry it replaces, one of a
// few fixed ones, so that what a run left behind is found again with a few
// calls, not by reading the folder. Each holds an exclusive lock while its
// run lives.

// As many runs as may write new files for one name at once.
inline constexpr unsigned temporary_names = 16;

// The entry's own name, cut short at a whole character where needed to keep
// within the longest name a folder entry may have, then a mark saying what
// the file is and the number `index` (below temporary_names).
std::string temporary_name(std::string_view entry, unsigned index);

// Removes each temporary file of `entry` in `place` whose run has ended: a
// regular file that no one holds locked.
void remove_ended_temporaries(const platform::folder& place, std::string_view entry);
