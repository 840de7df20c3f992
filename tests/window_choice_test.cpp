#include "decoder/window_choice.h"
#include "golomb/format.h"
#include "tests/memory_streams.h"
#include "tests/process_runner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

// The library's internals, which these tests and tools reach into.
using namespace golomb::detail;

namespace
{
// Encodes `input` and asks whether the wide window pays for its stream.
bool WidePaysFor(const Bytes& input)
{
    Bytes file;
    EXPECT_EQ(EncodeBytes(input, file), golomb::Status::Complete);
    const uint32_t divisor = file[0];
    const int width = golomb::RemainderBits(divisor);
    const size_t streamStart = 6 + size_t(file[1]) + 1;
    const uint8_t bytes[256] = {};
    NarrowTable narrow;
    WideTable wide;
    narrow.Build(divisor, width, bytes);
    wide.Build(divisor, width, bytes);
    file.resize(file.size() + kInputMargin);
    return WideWindowPays(narrow, wide, width, BitCursor{file.data() + streamStart, 0, 0},
                          file.data() + file.size() - kInputMargin);
}

Bytes Drawn(size_t count, double ratio, unsigned seed)
{
    std::mt19937 random(seed);
    std::geometric_distribution<int> rank(1 - ratio);
    Bytes bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(uint8_t(ratio == 0 ? random() : std::min(rank(random), 255)));
    return bytes;
}

TEST(WindowChoiceTest, WideWindowOnlyWhereItsLookupsStayInCache)
{
    const Bytes license = ReadNeededFile("/usr/share/common-licenses/GPL-3");
    Bytes text;
    while (text.size() < 200000)
        text.insert(text.end(), license.begin(), license.end());
    // A geometric source is what a Golomb code fits best: its stream looks
    // random, as does that of random bytes.
    EXPECT_TRUE(WidePaysFor(text));
    EXPECT_FALSE(WidePaysFor(Drawn(200000, 0.8, 1)));
    EXPECT_FALSE(WidePaysFor(Drawn(200000, 0, 2)));
}

TEST(WindowChoiceTest, StreamsTooShortOrOfOverlongWordsKeepTheNarrowWindow)
{
    // Text, but too little of it to judge by; and mostly code words longer
    // than a refill, which the sample cannot step over.
    EXPECT_FALSE(WidePaysFor(Drawn(2000, 0.5, 3)));
    Bytes rare;
    for (int byte = 255; byte >= 0; --byte)
        rare.push_back(uint8_t(byte));
    rare.insert(rare.end(), 300000, 'a');
    EXPECT_FALSE(WidePaysFor(rare));
}
} // namespace
