#include "text/temp_string.h"

std::span<char> draw_temp_string(temp_string_ring& ring, std::size_t length)
{
    ring.index = (ring.index + 1) % temp_ring_size;
    const std::size_t size = length + temp_string_spare;
    // Value-initialised, so the block is all zeros; the old block is freed here.
    ring.slots[ring.index] = std::make_unique<char[]>(size);
    return {ring.slots[ring.index].get(), size};
}

void release_temp_strings(temp_string_ring& ring)
{
    for (std::unique_ptr<char[]>& slot : ring.slots) {
        slot.reset();
    }
}

namespace {

temp_string_ring& process_ring()
{
    static temp_string_ring ring;
    return ring;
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
