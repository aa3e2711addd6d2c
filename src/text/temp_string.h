#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>

// Every text operation hands back a temporary string: a zero-filled heap block
// owned by a ring of slots. Callers never release one; a block stays intact
// through the next temp_ring_size - 1 draws and the draw after that frees it.
inline constexpr std::size_t temp_ring_size = 2048;

// Room past the requested length, so a caller may ask for the bare text
// length and still write a terminator (and a little more) behind it.
inline constexpr std::size_t temp_string_spare = 128;

struct temp_string_ring {
    std::array<std::unique_ptr<char[]>, temp_ring_size> slots;
    std::size_t index = 0;
    // How many slots, counted back from `index`, may hold a block: a release
    // then frees those alone instead of visiting every slot.
    std::size_t held = 0;
};

// Draws from `ring`: advances its index, frees what that slot held and puts a
// new zero-filled block of length + temp_string_spare bytes there.
std::span<char> draw_temp_string(temp_string_ring& ring, std::size_t length);

// Frees every block that `ring` holds and leaves its index where it is, so
// the next draw takes the slot it would have taken anyway.
void release_temp_strings(temp_string_ring& ring);

// Draws from the process-wide ring.
std::span<char> temp_string(std::size_t length);

// Frees the process-wide ring's blocks. Called once a listing's conversion
// is over and nothing refers to them: a run of many listings then needs no
// more memory than a run of one, instead of keeping its last 2,048 blocks.
void release_temp_strings();
