#include "blocks/memory_source.h"
#include "blocks/shared_blocks.h"
#include "tests/reading_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

using namespace golomb::detail;

namespace
{
// Where each block of `size` bytes comes from, reading 100 bytes through a
// source that may be read in place: true where it was handed out in place.
// Every block must hold the input's bytes at its offset either way.
std::vector<bool> InPlaceBlocks(golomb::Source& source, const std::vector<uint8_t>& data,
                                size_t size, size_t margin)
{
    SharedBlocks blocks(&source, data.size());
    std::vector<uint8_t> buffer(size);
    std::vector<bool> inPlace;
    for (;;)
    {
        size_t got;
        uint64_t number;
        uint64_t offset;
        const uint8_t* const block = blocks.Next(buffer.data(), size, margin, got, number, &offset);
        if (got == 0)
            break;
        EXPECT_EQ(number, inPlace.size());
        EXPECT_EQ(
            std::vector<uint8_t>(block, block + got),
            std::vector<uint8_t>(data.begin() + long(offset), data.begin() + long(offset + got)));
        inPlace.push_back(block != buffer.data());
    }
    EXPECT_EQ(blocks.Total(), data.size());
    return inPlace;
}

TEST(SharedBlocksTest, InputInMemoryIsReadInPlaceWhereTheMarginAllows)
{
    std::vector<uint8_t> data(100);
    std::iota(data.begin(), data.end(), uint8_t(1));
    const struct
    {
        size_t size;
        size_t margin;
        std::vector<bool> inPlace;
    } cases[] = {
        {30, 0, {true, true, true, true}},
        // The first block has nothing before it, the last nothing after.
        {25, 16, {false, true, true, false}},
        {30, 30, {false, true, false, false}},
        {100, 0, {true}},
        {100, 1, {false}},
    };
    for (const auto& c : cases)
    {
        MemorySource memory(data.data(), data.size());
        EXPECT_EQ(InPlaceBlocks(memory, data, c.size, c.margin), c.inPlace)
            << "blocks of " << c.size << ", margin " << c.margin;
        // A source that is only read is always copied.
        ReadingSource reading(data.data(), data.size());
        EXPECT_EQ(InPlaceBlocks(reading, data, c.size, c.margin),
                  std::vector<bool>(c.inPlace.size(), false));
    }
}
} // namespace
