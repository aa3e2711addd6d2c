#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr int channel_count = 16;

// A set of channels, each 1 to 16.
class channel_set {
public:
    static constexpr channel_set all()
    {
        return channel_set((std::uint32_t{1} << (channel_count + 1)) - 2);
    }

    constexpr bool contains(int channel) const { return (bits_ >> channel & 1) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr void remove(int channel) { bits_ &= ~(std::uint32_t{1} << channel); }
    constexpr void add(int channel) { bits_ |= std::uint32_t{1} << channel; }
    static constexpr channel_set none() { return channel_set(0); }

private:
    constexpr explicit channel_set(std::uint32_t bits) : bits_(bits) {}

    // Bit n stands for channel n.
    std::uint32_t bits_;
};

// The channel whose marker line ("Channel: 1" to "Channel: 16") `line` is,
// byte for byte; nothing for any other text.
std::optional<int> marker_channel(std::string_view line);

// What starts the channel's line in the converted file: "A " for channel 1
// up to "P " for channel 16.
std::string_view track_letter(int channel);
