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
enum Choice
{
    Wide,
    OneWord
};

// Encodes `input` and asks whether the wide window, or the loop that takes
// a word a lookup, pays for its stream.
bool PaysFor(Choice choice, const Bytes& input)
{
    Bytes file;
    EXPECT_EQ(EncodeBytes(input, file), golomb::Status::Complete);
    const uint32_t divisor = file[0];
    const int width = golomb::RemainderBits(divisor);
    const size_t streamStart = 6 + size_t(file[1]) + 1;
    const uint8_t bytes[256] = {};
    NarrowTable narrow;
    narrow.Build(divisor, width, bytes);
    file.resize(file.size() + kInputMargin);
    const BitCursor start = {file.data() + streamStart, 0, 0};
    const uint8_t* const inLast = file.data() + file.size() - kInputMargin;
    if (choice == OneWord)
    {
        OneWordTable oneWord;
        oneWord.Build(divisor, width, bytes);
        return OneWordPays(narrow, oneWord, width, start, inLast);
    }
    WideTable wide;
    wide.Build(divisor, width, bytes);
    return WideWindowPays(narrow, wide, width, start, inLast);
}

bool WidePaysFor(const Bytes& input)
{
    return PaysFor(Wide, input);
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

// Random bytes take one code word of 7 to 10 bits a lookup of the narrow
// table, and geometric sources or text take several.
TEST(WindowChoiceTest, OneWordALookupOnlyWhereTheNarrowTableTakesNoMore)
{
    EXPECT_TRUE(PaysFor(OneWord, Drawn(200000, 0, 2)));
    EXPECT_FALSE(PaysFor(OneWord, Drawn(200000, 0.8, 1)));
    EXPECT_FALSE(PaysFor(OneWord, Drawn(200000, 0.5, 4)));
    EXPECT_FALSE(PaysFor(OneWord, Drawn(2000, 0, 3)));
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
