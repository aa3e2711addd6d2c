#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A number that differs from process to process and from call to call.
std::uint32_t varying_number();

// A name beside `entry` for a new file: the entry's own name, cut short at a
// whole character where needed to keep within the longest name a folder
// entry may have, then a mark saying what the file is and a part that
// differs from run to run and from call to call.
std::string temporary_name(std::string_view entry);
