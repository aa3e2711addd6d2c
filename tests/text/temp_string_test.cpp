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
    auto ring = std::make_unique<temp_string_ring>();
    for (int draw = 0; draw < 3; ++draw) {
        draw_temp_string(*ring, 10);
    }
    release_temp_strings(*ring);
    EXPECT_TRUE(std::all_of(ring->slots.begin(), ring->slots.end(),
                            [](const std::unique_ptr<char[]>& slot) { return !slot; }));
    draw_temp_string(*ring, 1);
    EXPECT_EQ(ring->index, 4u);
}
