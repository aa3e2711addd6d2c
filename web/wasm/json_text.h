#pragma once

#include <string>
#include <string_view>

// A JSON string of `text`, which holds only printable ASCII: the page's
// texts are the program's own words and escaped bytes.
inline std::string quoted(std::string_view text)
{
    std::string quoted = "\"";
    for (const char byte : text) {
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
        }
        quoted += byte;
    }
    return quoted + '"';
}
