#pragma once

#include <optional>
#include <string_view>

inline constexpr int channel_count = 16;

// The channel whose marker line ("Channel: 1" to "Channel: 16") `line` is,
// byte for byte; nothing for any other text.
std::optional<int> marker_channel(std::string_view line);

// What starts the channel's line in the converted file: "A " for channel 1
// up to "P " for channel 16.
std::string_view track_letter(int channel);
