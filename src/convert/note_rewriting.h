#pragma once

#include <string_view>

// The note text as the converted file carries it, before lowering: every "#"
// becomes "+", and ties are folded. After each "&" the byte behind it is
// dropped, and the byte after that too when it is a "+", so "c4&c8" gives
// "c4&8" and "f#4&f#8" gives "f+4&8". Never longer than `note_line`.
// The result is a temporary string.
std::string_view rewrite_note_line(std::string_view note_line);
