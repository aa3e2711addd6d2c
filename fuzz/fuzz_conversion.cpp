// Listing bytes in, converted file out: the shape of the file, and the
// naive sixteen-pass model, must hold for every input; the explanation must
// find the channels the converted file has.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "convert/conversion.h"
#include "convert/explanation.h"
#include "support/chunked_source.h"
#include "support/naive_model.h"

namespace {

// "Converted MML\r\n" is 15 bytes and "180\r\n" is 5, so the first channel line starts at offset
// 20.
constexpr std::size_t header_size = 20;

void require(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

void check_shape(const std::string& converted)
{
    const std::string header = "Converted MML\r\n180\r\n";
    require(converted.starts_with(header));
    require(converted.ends_with("\r\n"));
    // One below 'A', so that 'A' passes the strictly-greater test; that test also rejects a
    // repeated or out-of-order channel letter.
    char previous_letter = 'A' - 1;
    int channel_lines = 0;
    for (std::size_t start = header.size(); start < converted.size();) {
        const std::size_t line_feed = converted.find('\n', start);
        require(line_feed != std::string::npos && converted[line_feed - 1] == '\r');
        const char letter = converted[start];
        require(letter > previous_letter && letter <= 'P' && converted[start + 1] == ' ');
        previous_letter = letter;
        ++channel_lines;
        start = line_feed + 1;
    }
    require(channel_lines <= 16);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string listing(reinterpret_cast<const char*>(data), size);
    const std::string converted = convert_listing_bytes(listing, scan_mode::exact);
    check_shape(converted);
    require(converted == naive_model::convert(listing));
    std::uint32_t converted_channels = 0;
    // check_shape must have passed first: it proves that each line ends in a line feed. Without
    // one, find would give npos, the + 1 would wrap to 0 and the loop would start over without
    // end.
    for (std::size_t line = header_size; line < converted.size();
         line = converted.find('\n', line) + 1) {
        // 'A' sets bit 1 and 'P' bit 16, the numbering of the mask built from the explanation
        // below, so the two compare directly.
        converted_channels |= std::uint32_t{1} << (converted[line] - 'A' + 1);
    }
    for (const search_path path : search_paths_here()) {
        require(convert_listing_bytes(listing, scan_mode::fast, path) == converted);
        // The remainder plus one keeps the read size between 1 and 997, never 0: an input of 997
        // bytes is read 1 byte at a time, one of 996 bytes 997 at a time.
        const std::optional<listing_explanation> explanation =
            explain_listing(chunked_source(listing, 1 + size % 997), path);
        require(explanation.has_value());
        std::uint32_t found = 0;
        for (int channel = 1; channel <= channel_count; ++channel) {
            found |= explanation->channels[static_cast<std::size_t>(channel - 1)].found
                ? std::uint32_t{1} << channel
                : 0;
        }
        require(found == converted_channels);
        // Reads of odd sizes move the refill points against the pieces.
        require(convert_listing(chunked_source(listing, 1 + size % 4099), scan_mode::fast, path) ==
                converted);
    }
    return 0;
}
