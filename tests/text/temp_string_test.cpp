#include "text/temp_string.h"

#include <algorithm>

#include <gtest/gtest.h>

TEST(TempString, FirstDrawTakesSlotOneAndTheWrapFreesIt)
{
    auto ring = std::make_unique<temp_string_ring>();
    const std::span<char> first = draw_temp_string(*ring, 4);
    EXPECT_EQ(ring->index, 1u);
    EXPECT_EQ(ring->slots[1].get(), first.data());

    for (std::size_t draw = 2; draw <= temp_ring_size; ++draw) {
        draw_temp_string(*ring, 0);
    }
    // Through 2,047 further draws the first block is still in its slot.
    EXPECT_EQ(ring->index, 0u);
    EXPECT_EQ(ring->slots[1].get(), first.data());

    const std::span<char> wrapped = draw_temp_string(*ring, 4);
    EXPECT_EQ(ring->index, 1u);
    EXPECT_EQ(ring->slots[1].get(), wrapped.data());
}

TEST(TempString, BlockHoldsLengthPlusSpareZeroBytes)
{
    for (const std::size_t length : {0u, 1u, 65535u}) {
        // Dirty a block first, so a zero fill cannot come from fresh memory.
        std::span<char> used = temp_string(length);
        std::fill(used.begin(), used.end(), 'x');
        const std::span<char> block = temp_string(length);
        EXPECT_EQ(block.size(), length + temp_string_spare);
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](char byte) { return byte == 0; }));
    }
}

TEST(TempString, ReleaseFreesEveryBlockAndKeepsTheIndex)
{
    const auto all_free = [](const temp_string_ring& ring) {
        return std::all_of(ring.slots.begin(), ring.slots.end(),
                           [](const std::unique_ptr<char[]>& slot) { return !slot; });
    };
    auto ring = std::make_unique<temp_string_ring>();
    // A few draws, then more than the ring holds, so that the blocks to free
    // stand on both sides of its wrap.
    for (const std::size_t draws : {std::size_t{3}, temp_ring_size + 5}) {
        for (std::size_t draw = 0; draw < draws; ++draw) {
            draw_temp_string(*ring, 10);
        }
        const std::size_t index = ring->index;
        release_temp_strings(*ring);
        EXPECT_TRUE(all_free(*ring)) << draws << " draws";
        EXPECT_EQ(ring->index, index);
    }
    draw_temp_string(*ring, 1);
    release_temp_strings(*ring);
    EXPECT_TRUE(all_free(*ring));
}
