#include "tests/file_builder.h"
#include "tests/memory_streams.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// A random file: a random header and table, then code words built from
// random quotients (now and then very long ones) and remainders, then a
// random ending. The count may announce more or fewer symbols than follow.
Bytes RandomFile(std::mt19937& random)
{
    const int divisor = random() % 4 == 0 ? int(random() % 4) : int(random() % 256);
    const int tableSize = 1 + int(random() % 256);
    int width = 0;
    while ((1 << width) < divisor)
        ++width;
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
        // Both lookup windows in blocks as large as the decoder likes, and
        // the file in 1 to 64 blocks, so that code words and the header run
        // across them.
        const struct
        {
            StreamDecoder::Window window;
            size_t blockLimit;
        } ways[] = {{StreamDecoder::Window::Narrow, 0},
                    {StreamDecoder::Window::Wide, 0},
                    {StreamDecoder::Window::Sampled, 1 + file.size() / (1 + random() % 64)}};
        for (const auto& way : ways)
        {
            Bytes output;
            bool trailing = false;
            const golomb::Status status =
                DecodeBytes(file, output, way.window, way.blockLimit, &trailing);
            ASSERT_EQ(status,
                      expected.complete ? golomb::Status::Complete : golomb::Status::Truncated)
                << "file " << i << ", window " << int(way.window) << ", blocks of "
                << way.blockLimit;
            ASSERT_TRUE(output == expected.output)
                << "file " << i << ", window " << int(way.window) << ", blocks of "
                << way.blockLimit << ": " << output.size() << " bytes, expected "
                << expected.output.size();
            ASSERT_EQ(trailing, expected.trailing)
                << "file " << i << ", blocks of " << way.blockLimit;
        }
    }
}
} // namespace
