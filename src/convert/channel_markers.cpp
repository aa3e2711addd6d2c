#include "convert/channel_markers.h"

#include <array>

namespace {

constexpr std::array<std::string_view, channel_count> marker_lines = {
    "Channel: 1",  "Channel: 2",  "Channel: 3",  "Channel: 4",
    "Channel: 5",  "Channel: 6",  "Channel: 7",  "Channel: 8",
    "Channel: 9",  "Channel: 10", "Channel: 11", "Channel: 12",
    "Channel: 13", "Channel: 14", "Channel: 15", "Channel: 16",
};

constexpr std::array<std::string_view, channel_count> track_letters = {
    "A ", "B ", "C ", "D ", "E ", "F ", "G ", "H ",
    "I ", "J ", "K ", "L ", "M ", "N ", "O ", "P ",
};

} // namespace

std::optional<int> marker_channel(std::string_view line)
{
    for (int channel = 1; channel <= channel_count; ++channel) {
        if (line == marker_lines[channel - 1]) {
            return channel;
        }
    }
    return std::nullopt;
}

std::string_view track_letter(int channel)
{
    return track_letters[channel - 1];
}
