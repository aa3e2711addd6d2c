/*
 * Maps marker lines to channel numbers, and channel numbers to track prefixes.
 */
#include "convert/channel_markers.h"

#include <array>

#include "convert/listing_format.h"

namespace {

constexpr std::array<std::string_view, channel_count> track_letters = {
    "A ", "B ", "C ", "D ", "E ", "F ", "G ", "H ", "I ", "J ", "K ", "L ", "M ", "N ", "O ", "P ",
};

} // namespace

std::optional<int> marker_channel(std::string_view line)
{
    if (!line.starts_with(marker_prefix)) {
        return std::nullopt;
    }
    const std::string_view number = line.substr(marker_prefix.size());
    if (number.size() == 1 && number[0] >= '1' && number[0] <= '9') {
        return number[0] - '0';
    }
    // The upper bound works out as '0' + 6, so "16" gives 10 + 6, while "17" and "01" give
    // nothing.
    if (number.size() == 2 && number[0] == '1' && number[1] >= '0' &&
        number[1] <= '0' + channel_count - 10) {
        return 10 + (number[1] - '0');
    }
    return std::nullopt;
}

std::string_view track_letter(int channel)
{
    // Channel 1 sits at index 0, so `channel` must be 1 to 16.
    return track_letters[channel - 1];
}
