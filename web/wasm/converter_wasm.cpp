// The WebAssembly side of the page. The worker sets Module.readListingBytes
// to a function that reads the next bytes of its file; the conversion pulls
// them through it exactly as the program reads a listing from disk. The file
// can only be read asynchronously without a copy of each piece left behind
// for the garbage collector, so the conversion waits for each read
// (emscripten's Asyncify) while to its own code the read stays a plain call.
#include <emscripten.h>

#include <cstddef>
#include <optional>
#include <string>

#include "convert/conversion.h"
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

// The last converted file, until the worker has copied it out.
std::string converted;

} // namespace

extern "C" {

// Converts the worker's file; false when it could not be read.
EMSCRIPTEN_KEEPALIVE bool convert_file()
{
    std::optional<std::string> result = convert_listing(
        [](std::span<char> buffer) { return read_listing_bytes(buffer.data(), buffer.size()); });
    if (!result) {
        return false;
    }
    converted = std::move(*result);
    return true;
}

EMSCRIPTEN_KEEPALIVE const char* converted_bytes()
{
    return converted.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t converted_size()
{
    return converted.size();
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
