// The WebAssembly side of the page. The worker sets Module.readListingBytes
// to a function that reads the next bytes of its file; the conversion pulls
// them through it exactly as the program reads a listing from disk. The file
// can only be read asynchronously without a copy of each piece left behind
// for the garbage collector, so the conversion waits for each read
// (emscripten's Asyncify) while to its own code the read stays a plain call.
#include <emscripten.h>

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "convert/conversion.h"
#include "convert/near_misses.h"
#include "text/text_operations.h"

namespace {

// At most `size` further bytes of the file into `buffer`: how many, 0 at its
// end, -1 when the file could not be read.
EM_ASYNC_JS(std::ptrdiff_t, read_listing_bytes, (char* buffer, std::size_t size), {
    const bytes = await Module["readListingBytes"](size);
    if (bytes === null) {
        return -1;
    }
    HEAPU8.set(bytes, buffer);
    return bytes.length;
});

std::ptrdiff_t read_into(std::span<char> buffer)
{
    return read_listing_bytes(buffer.data(), buffer.size());
}

// The last result, until the worker has copied it out.
std::string result;

constexpr const char* kind_names[] = {"text", "empty", "not_text"};

} // namespace

extern "C" {

// Converts the worker's file; false when it could not be read.
EMSCRIPTEN_KEEPALIVE bool convert_file()
{
    std::optional<std::string> converted = convert_listing(read_into);
    if (!converted) {
        return false;
    }
    result = std::move(*converted);
    return true;
}

// Reads the worker's file again for the near misses of the channels that
// are not in `found` (bit n for channel n). The result is text, a line for
// the file's kind, then a line for each near miss: its channel, line
// number, differences and bytes in hexadecimal, apart by blanks.
EMSCRIPTEN_KEEPALIVE bool explain_missing_channels(unsigned found)
{
    channel_set missing = channel_set::all();
    for (int channel = 1; channel <= channel_count; ++channel) {
        if ((found >> channel & 1) != 0) {
            missing.remove(channel);
        }
    }
    const std::optional<near_miss_report> report = find_near_misses(read_into, missing);
    if (!report) {
        return false;
    }
    result = kind_names[static_cast<int>(report->kind)];
    result += '\n';
    for (const near_miss& miss : report->near_misses) {
        result += std::to_string(miss.channel) + ' ' + std::to_string(miss.line_number) + ' ' +
                  std::to_string(miss.differences) + ' ';
        for (const char byte : miss.text) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(byte));
            result += hex;
        }
        result += '\n';
    }
    return true;
}

EMSCRIPTEN_KEEPALIVE const char* result_bytes()
{
    return result.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t result_size()
{
    return result.size();
}

// The name as the program's messages show it, lowered; NUL-terminated.
EMSCRIPTEN_KEEPALIVE const char* listing_name(const char* file_name)
{
    return lower_copy(file_name).data();
}

// The converted file's name by the program's rule: the lowered name with
// ".mml" appended; NUL-terminated.
EMSCRIPTEN_KEEPALIVE const char* output_name(const char* file_name)
{
    return join_strings({lower_copy(file_name), ".mml"}).data();
}

} // extern "C"
