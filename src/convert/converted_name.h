#pragma once

#include <string_view>

// The name of a listing's converted file, on both fronts: the listing's name
// with A to Z lowered and ".mml" appended. A temporary string.
std::string_view converted_file_name(std::string_view listing_name);
