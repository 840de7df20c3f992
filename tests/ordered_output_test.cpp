#include "blocks/ordered_output.h"
#include "tests/memory_streams.h"
#include "tests/same_bytes.h"

#include <gtest/gtest.h>

#include <random>

// The library's internals, which these tests and tools reach into.
using namespace golomb::detail;

namespace
{
TEST(OrderedOutputTest, JoinsChunksOfAnyBitLengthInOrder)
{
    // Chunks of every small length, each after the placeholders for the
    // pending bits, so that the join meets every phase and every length of
    // a chunk's first and last bytes, and now and then a long one.
    std::mt19937 random(17);
    Bytes written;
    golomb::detail::VectorSink sink(written);
    OrderedOutput output(&sink);
    std::vector<bool> expected;
    for (int chunk = 0; chunk < 400; ++chunk)
    {
        const size_t bits = chunk % 40 == 0 ? random() % 100000 : random() % 90;
        const size_t phase = size_t(output.Phase());
        Bytes data((phase + bits + 7) / 8);
        for (size_t i = phase; i < phase + bits; ++i)
        {
            const bool bit = random() & 1;
            expected.push_back(bit);
            if (bit)
                data[i / 8] |= uint8_t(0x80 >> (i % 8));
        }
        ASSERT_TRUE(output.Append(data.data(), phase + bits));
    }
    ASSERT_TRUE(output.Finish());

    Bytes packed((expected.size() + 7) / 8);
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i])
            packed[i / 8] |= uint8_t(0x80 >> (i % 8));
    EXPECT_EQ(output.Written(), packed.size());
    EXPECT_TRUE(SameBytes(written, packed));
}
} // namespace
