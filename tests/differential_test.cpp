#include "golomb/format.h"
#include "tests/file_builder.h"
#include "tests/memory_streams.h"
#include "tests/reading_source.h"
#include "tests/same_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <random>

// The library's internals, which these tests and tools reach into.
using namespace golomb::detail;

namespace
{
// A random file: a random header and table, then code words built from
// random quotients (now and then very long ones) and remainders, then a
// random ending. The count may announce more or fewer symbols than follow.
Bytes RandomFile(std::mt19937& random)
{
    const int divisor = random() % 4 == 0 ? int(random() % 4) : int(random() % 256);
    const int tableSize = 1 + int(random() % 256);
    const int width = golomb::RemainderBits(uint32_t(divisor));
    // Mostly small files; one in ten spans several input blocks.
    const size_t symbols = random() % 3 == 0    ? random() % 50
                           : random() % 10 == 0 ? random() % 400000
                                                : random() % 20000;

    Bytes file{uint8_t(divisor), uint8_t(tableSize - 1), 0, 0, 0, 0};
    for (int i = 0; i < tableSize; ++i)
        file.push_back(uint8_t(random()));
    BitWriter bits;
    const int skew = 1 + int(random() % 6);
    for (size_t s = 0; s < symbols; ++s)
    {
        size_t quotient = random() % (1u << skew) == 0 ? random() % 8 : 0;
        if (random() % 5000 == 0)
            quotient = 50 + random() % 3000;
        bits.Put(1, quotient);
        bits.Put(0);
        bits.PutBits(uint32_t(random()), width);
    }
    file.insert(file.end(), bits.Get().begin(), bits.Get().end());
    const size_t headerAndTable = 6 + size_t(tableSize);
    switch (random() % 5)
    {
    case 4: // announce fewer than there are, ending anywhere in the middle
        for (int i = 0; i < 4; ++i)
            file[2 + i] = uint8_t((symbols ? random() % symbols : 0) >> (8 * i));
        break;
    case 0: // announce exactly what is there, plus or minus a little
        for (int i = 0; i < 4; ++i)
            file[2 + i] = uint8_t((symbols + random() % 3) >> (8 * i));
        break;
    case 1: // announce anything
        for (int i = 0; i < 4; ++i)
            file[2 + i] = uint8_t(random());
        break;
    case 2: // cut anywhere, even inside the header or the table
        for (int i = 0; i < 4; ++i)
            file[2 + i] = uint8_t(symbols >> (8 * i));
        file.resize(random() % (file.size() + 1));
        break;
    default: // flip some bits of the code stream
        for (int i = 0; i < 4; ++i)
            file[2 + i] = uint8_t(symbols >> (8 * i));
        for (int flips = 1 + int(random() % 20); flips > 0 && file.size() > headerAndTable; --flips)
            file[headerAndTable + random() % (file.size() - headerAndTable)] ^=
                uint8_t(1 << (random() % 8));
        break;
    }
    return file;
}

TEST(DifferentialTest, MatchesTheBitByBitReference)
{
    std::mt19937 random(20261215);
    for (int i = 0; i < 3000; ++i)
    {
        const Bytes file = RandomFile(random);
        const ReferenceResult expected = ReferenceDecode(file);
        // Every lookup table in blocks as large as the decoder likes, and
        // the file in 1 to 64 blocks, so that code words and the header run
        // across them; in vector lanes where the processor has them, and
        // without; blocks read in place, as from memory, and copied, as
        // from a file.
        const size_t blocks = 1 + file.size() / (1 + random() % 64);
        const struct
        {
            StreamDecoder::Window window;
            size_t blockLimit;
            bool lanes;
            bool inPlace;
        } ways[] = {{StreamDecoder::Window::Sampled, 0, true, true}, // short streams: no table
                    {StreamDecoder::Window::Narrow, 0, true, true},
                    {StreamDecoder::Window::Wide, 0, true, true},
                    {StreamDecoder::Window::OneWord, 0, true, true},
                    {StreamDecoder::Window::OneWord, blocks, false, false},
                    {StreamDecoder::Window::Sampled, blocks, true, true},
                    {StreamDecoder::Window::Sampled, blocks, true, false},
                    {StreamDecoder::Window::Narrow, 0, false, true},
                    {StreamDecoder::Window::Sampled, blocks, false, true},
                    {StreamDecoder::Window::Sampled, blocks, false, false}};
        for (const auto& way : ways)
        {
            Bytes output;
            uint64_t streamBytes = 0;
            ReadingSource copied(file.data(), file.size());
            const golomb::Status status =
                way.inPlace
                    ? DecodeBytes(file, output, way.window, way.blockLimit, &streamBytes, way.lanes)
                    : DecodeFrom(copied, output, way.window, way.blockLimit, &streamBytes,
                                 way.lanes);
            const std::string name =
                "file " + std::to_string(i) + ", window " + std::to_string(int(way.window)) +
                ", blocks of " + std::to_string(way.blockLimit) + ", lanes " +
                std::to_string(way.lanes) + ", in place " + std::to_string(way.inPlace);
            ASSERT_EQ(status,
                      expected.complete ? golomb::Status::Complete : golomb::Status::Truncated)
                << name;
            ASSERT_TRUE(SameBytes(output, expected.output)) << name;
            ASSERT_EQ(streamBytes, expected.complete ? expected.streamBytes : 0) << name;
        }
    }
}

// The environment's switch keeps a run to the generic code whatever the
// processor has: the generic-kernel run of these tests sets it.
TEST(DifferentialTest, DisabledCpuFeaturesKeepTheGenericKernel)
{
    const char* const disabled = std::getenv("GOLOMB_DISABLE_CPU_FEATURES");
    if (!disabled || std::string(disabled) != "1")
        GTEST_SKIP() << "GOLOMB_DISABLE_CPU_FEATURES=1 is not set for this run";
    EXPECT_FALSE(VectorLanesAvailable());
}

// Long streams of the shapes that reach every path of the vector lanes:
// words that fill a lane's window exactly or overrun it, words too long for
// any window, indexes past the table, no remainder at all, and counts that
// end among the lanes' output or far before the stream does.
TEST(DifferentialTest, VectorLanesMatchTheReference)
{
    if (!VectorLanesAvailable())
        GTEST_SKIP() << "no AVX-512 VBMI, VBMI2 and IFMA here: the vector lanes cannot run";
    const struct
    {
        int divisor;
        int tableSize;
        uint32_t maxQuotient; // quotients below this, mostly
        uint32_t longEvery;   // a quotient of 40 to 3000 every so many words, 0 for none
        int announced;        // the count: -1 fewer than there are, 0 exact, 1 more
        bool endsInZero;      // the table's last byte is 0x00; otherwise none is
    } cases[] = {
        {64, 256, 4, 0, 0, false},   // 7 to 10 bits a word, as random bytes
        {200, 256, 4, 0, 0, false},  // 9 to 12 bits, indexes past the table
        {200, 256, 4, 0, 0, true},   // and past a full table whose last byte is 0x00
        {255, 256, 2, 0, -1, false}, // the widest remainder, the count ends early
        {16, 256, 8, 97, 0, false},  // long words now and then pause a lane
        {16, 256, 8, 7, 1, false},   // and often: the lanes stop paying
        {0, 3, 12, 0, 0, false},     // no remainder: every index is 0
        {1, 40, 14, 0, 0, false},    // no remainder, quotients past the table
        {32, 200, 30, 0, 0, false},  // words of up to 36 bits overrun rounds
    };
    std::mt19937 random(7);
    for (const auto& c : cases)
    {
        const int width = golomb::RemainderBits(uint32_t(c.divisor));
        const uint32_t symbols = 300000 + random() % 50000;
        Bytes file{uint8_t(c.divisor), uint8_t(c.tableSize - 1), 0, 0, 0, 0};
        for (int i = 0; i < c.tableSize; ++i)
            file.push_back(uint8_t(1 + random() % 255));
        if (c.endsInZero)
            file.back() = 0;
        BitWriter bits;
        for (uint32_t s = 0; s < symbols; ++s)
        {
            const bool longWord = c.longEvery != 0 && random() % c.longEvery == 0;
            bits.Put(1, longWord ? 40 + random() % 2960 : random() % c.maxQuotient);
            bits.Put(0);
            bits.PutBits(uint32_t(random()), width);
        }
        file.insert(file.end(), bits.Get().begin(), bits.Get().end());
        const uint32_t count = c.announced < 0 ? symbols / 3 : symbols + uint32_t(c.announced);
        for (int i = 0; i < 4; ++i)
            file[2 + i] = uint8_t(count >> (8 * i));
        const ReferenceResult expected = ReferenceDecode(file);
        for (size_t blockLimit : {size_t(0), size_t(70001)})
        {
            for (bool lanes : {true, false})
            {
                Bytes output;
                uint64_t streamBytes = 0;
                EXPECT_EQ(DecodeBytes(file, output, StreamDecoder::Window::Sampled, blockLimit,
                                      &streamBytes, lanes),
                          expected.complete ? golomb::Status::Complete : golomb::Status::Truncated)
                    << "divisor " << c.divisor << ", lanes " << lanes;
                EXPECT_TRUE(SameBytes(output, expected.output))
                    << "divisor " << c.divisor << ", lanes " << lanes;
                EXPECT_EQ(streamBytes, expected.complete ? expected.streamBytes : 0)
                    << "divisor " << c.divisor;
            }
        }
    }
}
} // namespace
