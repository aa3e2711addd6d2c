// A note text rewritten and lowered, as the converted file carries it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "convert/note_rewriting.h"
#include "support/naive_model.h"
#include "text/text_operations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view note(reinterpret_cast<const char*>(data), size);
    const std::string_view written = lower_copy(rewrite_note_line(note));
    // The length is tested first; then the byte just behind the view is read, which must be a
    // terminating zero. An empty result needs that zero too. Neither rewriting nor lowering may
    // make a note longer.
    const bool holds = written.size() <= note.size() && written.data()[written.size()] == '\0' &&
        std::none_of(written.begin(), written.end(),
                     [](char byte) { return byte == '#' || (byte >= 'A' && byte <= 'Z'); }) &&
        written == naive_model::written_note(note);
    if (!holds) {
        std::abort();
    }
    return 0;
}
