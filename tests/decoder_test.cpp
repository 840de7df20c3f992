#include "app/classic/golomb_decoder.h"
#include "blocks/stream_decoder.h"
#include "tests/file_builder.h"
#include "tests/memory_streams.h"
#include "tests/process_runner.h"
#include "tests/same_bytes.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>

#include <fstream>
#include <iterator>
#include <string>

// The library's internals, which these tests and tools reach into.
using namespace golomb::detail;

namespace
{
Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// first, first + 1, ... : `size` table bytes counting up.
Bytes CountingTable(int first, int size)
{
    Bytes table;
    for (int i = 0; i < size; ++i)
        table.push_back(uint8_t(first + i));
    return table;
}

struct FormatCase
{
    const char* name;
    Bytes file;
    Bytes expected;
    golomb::Status status;
};

std::ostream& operator<<(std::ostream& out, const FormatCase& c)
{
    return out << c.name;
}

const golomb::Status kComplete = golomb::Status::Complete;
const golomb::Status kTruncated = golomb::Status::Truncated;

class FormatTest : public testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatTest, DecodesExactlyTheCompleteCodeWords)
{
    const FormatCase& c = GetParam();
    Bytes output;
    EXPECT_EQ(DecodeBytes(c.file, output), c.status);
    EXPECT_EQ(output, c.expected);
    const ReferenceResult reference = ReferenceDecode(c.file);
    EXPECT_EQ(reference.output, c.expected) << "the reference disagrees with the case";
}

INSTANTIATE_TEST_SUITE_P(
    Examples, FormatTest,
    testing::Values(
        FormatCase{"divisor1_unary", Bytes{1, 3, 3, 0, 0, 0, 0x41, 0x42, 0x43, 0x44, 0x58},
                   Bytes{0x41, 0x42, 0x43}, kComplete},
        FormatCase{"divisor0_every_index_is_0", Bytes{0, 1, 3, 0, 0, 0, 0x61, 0x62, 0x40},
                   Bytes{0x61, 0x61, 0x61}, kComplete},
        FormatCase{"divisor2", Bytes{2, 3, 4, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x19, 0x40},
                   Bytes{0x10, 0x20, 0x30, 0x40}, kComplete},
        FormatCase{"divisor3_remainder_equal_to_divisor",
                   Concat(Concat(Header(3, 7, 3), CountingTable(0, 8)), Bytes{0x70, 0x80}),
                   Bytes{3, 3, 2}, kComplete},
        FormatCase{"divisor4", Concat(Concat(Header(4, 7, 2), CountingTable(0xA0, 8)), Bytes{0x94}),
                   Bytes{0xA5, 0xA2}, kComplete},
        FormatCase{"divisor5_width3",
                   Concat(Concat(Header(5, 15, 3), CountingTable(0x30, 16)), Bytes{0x49, 0x64}),
                   Bytes{0x34, 0x37, 0x3C}, kComplete},
        FormatCase{
            "divisor255_full_table",
            Concat(Concat(Header(255, 255, 2), CountingTable(0, 256)), Bytes{0x7F, 0x40, 0x00}),
            Bytes{0xFE, 0xFF}, kComplete},
        FormatCase{"index_without_entry_is_0", Bytes{1, 0, 2, 0, 0, 0, 0x7F, 0x40},
                   Bytes{0x7F, 0x00}, kComplete},
        FormatCase{"count0_reads_no_code_stream", Bytes{2, 1, 0, 0, 0, 0, 0x55, 0x66, 0xFF, 0xFF},
                   Bytes{}, kComplete},
        FormatCase{"count0_without_code_stream", Bytes{0, 0, 0, 0, 0, 0, 0x41}, Bytes{}, kComplete},
        FormatCase{"bits_after_last_symbol_ignored",
                   Bytes{2, 3, 2, 0, 0, 0, 0xA1, 0xB2, 0xC3, 0xD4, 0x5F}, Bytes{0xB2, 0xB2},
                   kComplete},
        FormatCase{"zero_bits_in_last_byte_are_code_words",
                   Bytes{1, 1, 5, 0, 0, 0, 0xAA, 0xBB, 0x80}, Bytes{0xBB, 0xAA, 0xAA, 0xAA, 0xAA},
                   kComplete},
        FormatCase{"ends_inside_quotient",
                   Bytes{4, 5, 3, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x3F}, Bytes{0x22},
                   kTruncated},
        FormatCase{"ends_inside_remainder",
                   Concat(Concat(Header(16, 15, 3), CountingTable(0x40, 16)), Bytes{0x2B}),
                   Bytes{0x45}, kTruncated},
        FormatCase{"ends_on_code_word_boundary",
                   Bytes{4, 7, 5, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0xB9},
                   Bytes{0x88, 0x66}, kTruncated},
        FormatCase{"ends_on_boundary_divisor2",
                   Bytes{2, 3, 10, 0, 0, 0, 0xA1, 0xB2, 0xC3, 0xD4, 0x45},
                   Bytes{0xB2, 0xA1, 0xB2, 0xB2}, kTruncated},
        FormatCase{"ones_after_last_full_word",
                   Bytes{2, 3, 4, 0, 0, 0, 0xA1, 0xB2, 0xC3, 0xD4, 0x5F}, Bytes{0xB2, 0xB2},
                   kTruncated},
        FormatCase{"no_code_stream", Bytes{7, 1, 2, 0, 0, 0, 0x99, 0x88}, Bytes{}, kTruncated},
        FormatCase{"no_code_stream_one_entry", Bytes{7, 0, 2, 0, 0, 0, 0x99}, Bytes{}, kTruncated},
        FormatCase{"ends_inside_table", Bytes{2, 3, 2, 0, 0, 0, 0xAA, 0xBB}, Bytes{}, kTruncated},
        FormatCase{"ends_inside_table_count0", Bytes{2, 3, 0, 0, 0, 0, 0xAA}, Bytes{}, kTruncated},
        FormatCase{"ends_inside_header", Bytes{5, 0xFF, 1}, Bytes{}, kTruncated},
        FormatCase{"empty_file", Bytes{}, Bytes{}, kTruncated}));

TEST(RemainderBitsTest, IsTheCeilingOfLog2ForEveryDivisor)
{
    // The documented ranges, written out rather than computed.
    const struct
    {
        uint32_t first, last;
        int32_t width;
    } ranges[] = {{0, 1, 0},   {2, 2, 1},   {3, 4, 2},    {5, 8, 3},    {9, 16, 4},
                  {17, 32, 5}, {33, 64, 6}, {65, 128, 7}, {129, 255, 8}};
    for (const auto& range : ranges)
        for (uint32_t divisor = range.first; divisor <= range.last; ++divisor)
            EXPECT_EQ(golomb::RemainderBits(divisor), range.width) << "divisor " << divisor;
}

TEST(DecoderTest, LongQuotientWrapsTheIndexModulo2To32)
{
    // 255 * 16843010 = 2^32 + 254, so this code word stands for index 254.
    BitWriter bits;
    bits.Put(1, 16843010);
    bits.Put(0, 9);
    const Bytes file = Concat(Concat(Header(255, 255, 1), CountingTable(0, 256)), bits.Get());
    Bytes output;
    EXPECT_EQ(DecodeBytes(file, output), kComplete);
    EXPECT_EQ(output, Bytes{254});
}

TEST(DecoderTest, IndexesWithoutEntriesGiveZeroBytes)
{
    // Divisor 1 and a one-entry table: every quotient above 0 misses the table.
    BitWriter bits;
    for (int q = 1; q <= 2000; ++q)
    {
        bits.Put(1, q);
        bits.Put(0);
    }
    const Bytes file = Concat(Concat(Header(1, 0, 2000), Bytes{0x5A}), bits.Get());
    wxMemoryInputStream input(file.data(), file.size());
    wxMemoryOutputStream sink;
    GolombDecoder decoder(&input, &sink);
    EXPECT_EQ(decoder.Decode(), kComplete);
    // Every index past the one entry gives 00, and the table the decoder
    // shows is still the file's one entry.
    Bytes output(size_t(sink.GetLength()));
    sink.CopyTo(output.data(), output.size());
    EXPECT_TRUE(SameBytes(output, Bytes(2000, 0)));
    EXPECT_EQ(decoder.GetSymbols().size(), 1u);
}

// `count` code words with quotients below `spread` and remainders of
// `width` bits, from a fixed pseudo-random sequence.
Bytes ManyCodeWords(int divisor, int width, uint32_t count, uint32_t spread)
{
    BitWriter bits;
    uint32_t state = 12345;
    for (uint32_t i = 0; i < count; ++i)
    {
        state = state * 1103515245u + 12345u;
        bits.Put(1, (state >> 16) % spread);
        bits.Put(0);
        bits.PutBits(state >> 24, width);
    }
    return Concat(Concat(Header(divisor, 40, count), CountingTable(0x20, 41)), bits.Get());
}

TEST(DecoderTest, ManyBlocksMatchTheReference)
{
    // Both cross many input and output blocks. The second packs about six
    // symbols into a byte, so each half of an input block fills several
    // output blocks.
    const Bytes files[] = {ManyCodeWords(6, 3, 1500000, 5), ManyCodeWords(1, 0, 12000000, 2)};
    for (const Bytes& file : files)
    {
        const Bytes expected = ReferenceDecode(file).output;
        for (StreamDecoder::Window window :
             {StreamDecoder::Window::Narrow, StreamDecoder::Window::Wide,
              StreamDecoder::Window::OneWord})
        {
            Bytes output;
            EXPECT_EQ(DecodeBytes(file, output, window), kComplete);
            EXPECT_TRUE(SameBytes(output, expected)) << "window " << int(window);
        }
    }
}

// A 9-bit code word, then bytes 0x15: 8-bit code words (index 42) that all
// start one bit past a byte boundary. A decoder guessing from the start of
// a block reads other 8-bit code words (index 21) and never falls into step.
Bytes NeverInStep(size_t fillBytes)
{
    Bytes file = Concat(Header(128, 255, uint32_t(1 + fillBytes)), CountingTable(0, 256));
    file.push_back(0x80);
    file.insert(file.end(), fillBytes, 0x15);
    file.push_back(0);
    return file;
}

Bytes WithCount(Bytes file, uint32_t count)
{
    for (int i = 0; i < 4; ++i)
        file[2 + i] = uint8_t(count >> (8 * i));
    return file;
}

TEST(DecoderTest, BlocksJoinWhereverTheirBoundariesFall)
{
    // Long code words with wide remainders, so that blocks end anywhere in
    // one; streams cut short or counted short so that the run ends in a
    // later block; and a stream whose blocks must all be decoded exactly.
    const Bytes wide = ManyCodeWords(200, 8, 2500000, 4);
    const Bytes apart = NeverInStep(3 << 20);
    const Bytes cases[] = {wide,
                           Bytes(wide.begin(), wide.begin() + (5 << 19) + 3),
                           WithCount(wide, 1700001),
                           apart,
                           Bytes(apart.begin(), apart.end() - 1),
                           WithCount(apart, 2 << 20)};
    for (const Bytes& file : cases)
    {
        const ReferenceResult expected = ReferenceDecode(file);
        Bytes output;
        EXPECT_EQ(DecodeBytes(file, output), expected.complete ? kComplete : kTruncated)
            << "size " << file.size();
        EXPECT_TRUE(SameBytes(output, expected.output)) << "size " << file.size();
    }
}

TEST(DecoderTest, ReadErrorIsNotTakenForTheEndOfTheFile)
{
    const Bytes small = Concat(Concat(Header(4, 7, 4), CountingTable(0xA0, 8)), Bytes{0x94, 0x94});
    const Bytes large = ManyCodeWords(1, 0, 12000000, 2);
    // Failing in the header, in the table, in the code stream after two
    // complete symbols, and in a later block, inside it or right at its
    // start: the symbols already complete are kept, and no more.
    const struct
    {
        const Bytes& file;
        size_t failAt;
        Bytes expected;
    } cases[] = {
        {small, 3, Bytes{}},
        {small, 10, Bytes{}},
        {small, 15, Bytes{0xA5, 0xA2}},
        {large, 1500000, ReferenceDecode(Bytes(large.begin(), large.begin() + 1500000)).output},
        {large, 2 << 20, ReferenceDecode(Bytes(large.begin(), large.begin() + (2 << 20))).output}};
    for (const auto& c : cases)
    {
        FailingSource input(c.file, c.failAt);
        Bytes output;
        EXPECT_EQ(DecodeFrom(input, output), golomb::Status::ReadError) << "fail at " << c.failAt;
        EXPECT_TRUE(SameBytes(output, c.expected)) << "fail at " << c.failAt;
    }
}

TEST(DecoderTest, WriteErrorStopsDecoding)
{
    // A small file, and a dense one whose output fills blocks while an input
    // block is shared out, with writes failing early or in the middle.
    const Bytes small = Concat(Header(0, 0, 1000000), Bytes(1 + 1000000 / 8, 0));
    const Bytes dense = ManyCodeWords(1, 0, 12000000, 2);
    const struct
    {
        const Bytes& file;
        size_t capacity;
    } cases[] = {{small, 1000}, {dense, 1000}, {dense, 5000000}};
    for (const auto& c : cases)
    {
        golomb::detail::MemorySource input(c.file.data(), c.file.size());
        FailingSink output(c.capacity);
        StreamDecoder decoder(&input, &output);
        EXPECT_EQ(decoder.Decode(), golomb::Status::WriteError) << "capacity " << c.capacity;
    }
}
} // namespace

namespace
{
Bytes SourceFile(const std::string& relative)
{
    return ReadNeededFile(std::string(GOLOMB_SOURCE_DIR) + "/" + relative);
}

TEST(DecoderTest, ShippedSampleDecodesToItsText)
{
    const Bytes text = SourceFile("examples/poem.txt");
    ASSERT_FALSE(text.empty());
    Bytes output;
    EXPECT_EQ(DecodeBytes(SourceFile("examples/poem.txt.gol"), output), golomb::Status::Complete);
    EXPECT_EQ(output, text);
}
} // namespace
