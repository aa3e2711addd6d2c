#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/table_cases.h"

// The conversion cases that the unit tests, the program's tests and the
// page's tests all check: in one folder, each a listing NAME.txt beside the
// converted file NAME.txt.mml that it must give, byte for byte.
struct conversion_case {
    std::string name;
    std::string listing;
    std::string converted;
};

inline std::vector<conversion_case> conversion_cases(const std::filesystem::path& folder)
{
    std::vector<conversion_case> cases;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".txt") {
            std::filesystem::path converted = entry.path();
            converted += ".mml";
            cases.push_back(
                {entry.path().stem().string(), file_bytes(entry.path()), file_bytes(converted)});
        }
    }
    std::sort(cases.begin(), cases.end(),
              [](const conversion_case& left, const conversion_case& right) {
                  return left.name < right.name;
              });
    return cases;
}

// The case's name in the form test names take: "note_is_a_marker" gives
// "NoteIsAMarker".
inline std::string test_name(const conversion_case& value)
{
    std::string name;
    bool word_start = true;
    for (const char byte : value.name) {
        if (byte == '_') {
            word_start = true;
        } else {
            name += word_start && byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A')
                                                             : byte;
            word_start = false;
        }
    }
    return name;
}
