#include "text/temp_string.h"

#include <algorithm>

std::span<char> draw_temp_string(temp_string_ring& ring, std::size_t length)
{
    ring.index = (ring.index + 1) % temp_ring_size;
    const std::size_t size = length + temp_string_spare;
    // Value-initialised, so the block is all zeros; the old block is freed here.
    ring.slots[ring.index] = std::make_unique<char[]>(size);
    ring.held = std::min(ring.held + 1, temp_ring_size);
    return {ring.slots[ring.index].get(), size};
}

void release_temp_strings(temp_string_ring& ring)
{
    for (std::size_t back = 0; back < ring.held; ++back) {
        ring.slots[(ring.index + temp_ring_size - back) % temp_ring_size].reset();
    }
    ring.held = 0;
}

namespace {

// Holds the ring without ever destroying it: the blocks still held when the
// process ends go with the process, not one by one. Its constructor is a
// constant one, so the ring costs nothing at start either.
union never_destroyed {
    constexpr never_destroyed() : ring() {}
    ~never_destroyed() {}

    temp_string_ring ring;
};

temp_string_ring& process_ring()
{
    static never_destroyed holder;
    return holder.ring;
}

} // namespace

std::span<char> temp_string(std::size_t length)
{
    return draw_temp_string(process_ring(), length);
}

void release_temp_strings()
{
    release_temp_strings(process_ring());
}
