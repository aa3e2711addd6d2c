// Arbitrary command lines: the tail is the end of the line, never starts
// with white space, and matches a plain reading of the quoting rule.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/naive_model.h"
#include "text/text_operations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view line(reinterpret_cast<const char*>(data), size);
    // A process command line is a C string.
    line = line.substr(0, line.find('\0'));
    const std::string_view tail = command_tail(line);
    const bool holds = line.ends_with(tail) &&
        (tail.empty() || std::string_view(" \t\n\v\f\r").find(tail[0]) == std::string_view::npos) &&
        tail == naive_model::command_tail(line);
    if (!holds) {
        std::abort();
    }
    return 0;
}
