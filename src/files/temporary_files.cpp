#include "files/temporary_files.h"

#include <algorithm>

#include "platform/replacement_calls.h"

std::uint32_t varying_number()
{
    static std::uint32_t calls = 0;
    return platform::process_number() * 2654435761u ^ platform::clock_reading() ^
           ++calls * 40503u;
}

std::string temporary_name(std::string_view entry)
{
    constexpr std::string_view mark = ".partial-";
    constexpr std::size_t unique_digits = 8;
    constexpr std::size_t longest_name = 255;
    std::size_t kept = std::min(entry.size(), longest_name - mark.size() - unique_digits);
    while (kept < entry.size() && kept > 0 &&
           (static_cast<unsigned char>(entry[kept]) & 0xc0) == 0x80) {
        --kept;
    }
    std::string name = std::string(entry.substr(0, kept)).append(mark);
    for (std::uint32_t unique = varying_number(), digit = 0; digit < unique_digits;
         ++digit, unique >>= 4) {
        name += "0123456789abcdef"[unique & 15];
    }
    return name;
}
