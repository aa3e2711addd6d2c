#pragma once

#include <cstddef>
#include <string_view>

#include "convert/marker_search.h"

// The explanation's prefilter: the few places in listing bytes where the
// word of a line that nearly is a marker line may end. Only the lines that
// hold one are given the near-miss test.

// How far the word may end from the start of its line: the longest near
// miss holds it within its first bytes.
inline constexpr std::size_t word_reach = 48;

// Whether `at` in `bytes` ends a word that a near miss may hold: the "l" of
// "hannel" in any case with a colon, blank, tab, "#" or digit behind it, or
// the "h" of "ch" with a colon or a full stop behind it.
bool ends_near_miss_word(std::string_view bytes, std::size_t at);

// Whether the word that ends at `at` starts right behind a CR, where the
// near-miss test looks for a marker line that the CR hides.
bool word_behind_cr(std::string_view bytes, std::size_t at);

// Whether the line `line` (its bytes, without the line end) holds a word
// that the near-miss test may find: ending within word_reach of its start,
// or right behind a CR. Only such lines are given the test.
bool may_be_near_miss(std::string_view line);

// The first position from `from` on at which ends_near_miss_word holds;
// npos when there is none.
std::size_t find_near_miss_word(std::string_view bytes, std::size_t from, search_path path);
