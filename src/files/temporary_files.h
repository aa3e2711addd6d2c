#pragma once

#include <string>
#include <string_view>

#include "platform/replacement_calls.h"

// A new file is written under a name beside the entry it replaces, one of a
// few fixed ones, so that what a run left behind is found again with a few
// calls, not by reading the folder. Each holds an exclusive lock while its
// run lives. Where every fixed name is taken, by live runs or by files that
// cannot be removed, a run goes on under a name no one can foresee.

// As many runs as may write new files for one name at once under the fixed
// names.
inline constexpr unsigned temporary_names = 16;

// How many names no one can foresee a run tries once the fixed ones are
// taken: the first is taken already only by a chance of one in 2^64.
inline constexpr unsigned unforeseen_names = 4;

// The entry's own name, cut short at a whole character where needed to keep
// within the longest name a folder entry may have, then a mark saying what
// the file is and the number `index` (below temporary_names).
std::string temporary_name(std::string_view entry, unsigned index);

// The same with a random number in place of the index; empty where the host
// gives no random numbers.
std::string unforeseen_temporary_name(std::string_view entry);

// Removes each temporary file of `entry` in `place` whose run has ended: a
// regular file that no one holds locked. Those under unforeseen names are
// looked for, in the folder's listing, only while every fixed name is taken.
void remove_ended_temporaries(const platform::folder& place, std::string_view entry);
