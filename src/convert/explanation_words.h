#pragma once

#include <string_view>
#include <vector>

#include "convert/explanation.h"

// The words both fronts show for an explanation, so that the command line
// and the page say the same.

// How a near miss differs, a few words for each bit of near_miss_difference
// it holds, in the order of the bits.
std::vector<std::string_view> difference_words(unsigned differences);

// What a cause is and what to do about it, as the README advises.
std::string_view cause_words(file_cause cause);

// The advice for a marker line past the Ctrl-Z that ended the data.
inline constexpr std::string_view end_mark_advice = "remove the Ctrl-Z";
