// The WebAssembly side of the page. The worker sets Module.readListingBytes
// to a function that copies the next bytes of its file into the conversion's
// memory; the conversion pulls them through it exactly as the program reads a
// listing from disk. The file can only be read asynchronously without a copy
// of each piece left behind for the garbage collector, so the conversion
// waits for each read (emscripten's Asyncify) while to its own code the read
// stays a plain call.
#include <emscripten.h>

#include <cstddef>
#include <optional>
#include <string>

#include "convert/conversion.h"
#include "convert/converted_name.h"
#include "convert/explanation.h"
#include "convert/explanation_words.h"
#include "json_text.h"
#include "text/text_operations.h"

namespace {

// At most `size` further bytes of the file into `buffer`: how many, 0 at its
// end, -1 when the file could not be read. The worker copies them in itself.
// The body is JavaScript, which would otherwise be laid out as C++.
// clang-format off
EM_ASYNC_JS(std::ptrdiff_t, read_listing_bytes, (char* buffer, std::size_t size), {
    return await Module["readListingBytes"](buffer, size);
});
// clang-format on

std::ptrdiff_t read_into(std::span<char> buffer)
{
    return read_listing_bytes(buffer.data(), buffer.size());
}

// The last result, until the worker has copied it out.
std::string result;

std::string explanation_json(const listing_explanation& explanation)
{
    std::string found;
    for (int channel = 1; channel <= channel_count; ++channel) {
        if (const std::optional<found_channel>& where =
                explanation.channels[static_cast<std::size_t>(channel - 1)].found) {
            found += (found.empty() ? "[" : ",[") + std::to_string(channel) + ',' +
                std::to_string(where->marker_line) + ',' + std::to_string(where->note_line) + ']';
        }
    }
    std::string told;
    for (const told_line& line : told_lines(explanation)) {
        told += std::string(told.empty() ? "" : ",") + "{\"line\":" + std::to_string(line.line) +
            ",\"words\":" + quoted(line.words) +
            ",\"found\":" + (line.channel_found ? "true" : "false") + "}";
    }
    return "{\"found\":[" + found + "],\"told\":[" + told +
        "],\"trouble\":" + (tells_of_trouble(explanation) ? "true" : "false") + "}";
}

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

// Reads the worker's file again, from its start, for why channels are
// missing. The result is the explanation as JSON, the one form the page reads:
//   found    [channel, marker line, note line] for each channel found
//   told     {line (0 for the whole file), words, found (whether it names a
//            channel found)} for each line --check reports, in its order and
//            its words
//   trouble  whether anything told may have cost a channel, as --check's
//            status 2 says
EMSCRIPTEN_KEEPALIVE bool explain_file()
{
    const std::optional<listing_explanation> explanation = explain_listing(read_into);
    if (!explanation) {
        return false;
    }
    result = explanation_json(*explanation);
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

// The converted file's name, as the program gives it; NUL-terminated.
EMSCRIPTEN_KEEPALIVE const char* output_name(const char* file_name)
{
    return converted_file_name(file_name).data();
}

} // extern "C"
