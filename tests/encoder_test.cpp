#include "encoder/block_phases.h"
#include "encoder/encoding_plan.h"
#include "tests/memory_streams.h"
#include "tests/process_runner.h"

#include "blocks/stream_encoder.h"
#include "tests/same_bytes.h"

#include <golomb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#include <sys/mman.h>
#include <unistd.h>

// The library's internals, which these tests and tools reach into.
using namespace golomb::detail;

namespace
{
Bytes Repeat(uint8_t byte, size_t count)
{
    return Bytes(count, byte);
}

Bytes AllValues()
{
    Bytes bytes;
    for (int i = 0; i < 256 * 3; ++i)
        bytes.push_back(uint8_t(i * 7));
    return bytes;
}

Bytes RandomBytes(size_t count, bool skewed, unsigned seed)
{
    std::mt19937 random(seed);
    std::geometric_distribution<int> geometric(0.3);
    Bytes bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(uint8_t(skewed ? geometric(random) * 37 : random()));
    return bytes;
}

// Halving counts make unary codes best: divisor 1, and code words of up to
// 256 bits for the rarest bytes.
Bytes HalvingCounts()
{
    Bytes bytes;
    for (int byte = 0; byte < 256; ++byte)
    {
        const size_t count = byte < 16 ? size_t(1) << (16 - byte) : 1;
        bytes.insert(bytes.end(), count, uint8_t(255 - byte));
    }
    std::shuffle(bytes.begin(), bytes.end(), std::mt19937(7));
    return bytes;
}

// The size of a file whose symbols are the bytes `counts` counts, each coded
// as its index in `ranking`, with the first `tableSize` of `ranking` written
// as the table and `divisor` as the divisor; 0 where that divisor cannot
// code the indexes. Worked out code word by code word, without the encoder.
uint64_t SizeFor(const std::vector<uint64_t>& counts, const Bytes& ranking, size_t tableSize,
                 uint32_t divisor)
{
    int width = 0;
    while ((1u << width) < divisor)
        ++width;
    uint64_t bits = 0;
    for (size_t index = 0; index < ranking.size(); ++index)
    {
        const uint64_t count = counts[ranking[index]];
        if (divisor == 0 && index > 0 && count > 0)
            return 0;
        bits += count * ((divisor ? index / divisor : 0) + 1 + uint64_t(width));
    }
    return 6 + std::max<size_t>(tableSize, 1) + (bits + 7) / 8;
}

std::vector<uint64_t> CountsOf(const Bytes& input)
{
    std::vector<uint64_t> counts(256, 0);
    for (uint8_t byte : input)
        ++counts[byte];
    return counts;
}

// The exact size of the smallest file for `divisor` with the table most
// frequent first: with 0x00 in the table, or left out of it to take the
// first index past its end.
uint64_t ExpectedSize(const Bytes& input, uint32_t divisor)
{
    const std::vector<uint64_t> counts = CountsOf(input);
    Bytes ranking;
    for (int byte = 0; byte < 256; ++byte)
        if (counts[size_t(byte)] > 0)
            ranking.push_back(uint8_t(byte));
    std::stable_sort(ranking.begin(), ranking.end(),
                     [&counts](uint8_t x, uint8_t y) { return counts[x] > counts[y]; });
    uint64_t best = SizeFor(counts, ranking, ranking.size(), divisor);
    if (counts[0] > 0 && ranking.size() > 1)
    {
        ranking.erase(std::find(ranking.begin(), ranking.end(), uint8_t(0)));
        ranking.push_back(0);
        const uint64_t without = SizeFor(counts, ranking, ranking.size() - 1, divisor);
        if (without != 0 && (best == 0 || without < best))
            best = without;
    }
    return best;
}

struct RoundTripCase
{
    const char* name;
    Bytes input;
};

std::ostream& operator<<(std::ostream& out, const RoundTripCase& c)
{
    return out << c.name;
}

class RoundTripTest : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(RoundTripTest, DecodesToTheInputWithTheBestDivisor)
{
    const Bytes& input = GetParam().input;
    Bytes encoded;
    ASSERT_EQ(EncodeBytes(input, encoded), golomb::Status::Complete);
    Bytes decoded;
    EXPECT_EQ(DecodeBytes(encoded, decoded), golomb::Status::Complete);
    EXPECT_TRUE(SameBytes(decoded, input)) << "round trip differs";

    ASSERT_GE(encoded.size(), 7u);
    const uint32_t chosen = encoded[0];
    EXPECT_EQ(encoded.size(), ExpectedSize(input, chosen));
    for (uint32_t divisor = 0; divisor <= 255; ++divisor)
    {
        const uint64_t size = ExpectedSize(input, divisor);
        if (size == 0)
            continue;
        EXPECT_TRUE(size > encoded.size() || (size == encoded.size() && divisor >= chosen))
            << "divisor " << divisor << " gives " << size << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RoundTripTest,
    testing::Values(
        RoundTripCase{"empty", Bytes()}, RoundTripCase{"one_byte", Bytes{0x42}},
        RoundTripCase{"one_value_repeated", Repeat(0xE9, 100000)},
        RoundTripCase{"all_256_values", AllValues()},
        RoundTripCase{"skewed_random", RandomBytes(300000, true, 1)},
        RoundTripCase{"uniform_random", RandomBytes(300000, false, 2)},
        RoundTripCase{"unary_codes_up_to_256_bits", HalvingCounts()},
        RoundTripCase{"license_text", ReadNeededFile("/usr/share/common-licenses/GPL-3")},
        RoundTripCase{"program", ReadNeededFile("/bin/ls")},
        RoundTripCase{"shared_library", ReadNeededFile("/lib/x86_64-linux-gnu/libc.so.6")}));

// The encoder's file is the smallest the format allows: no table order,
// with or without 0x00 (which then takes the first index past the table),
// and no divisor makes a smaller one. Inputs over up to five byte values,
// so that every order can be tried.
TEST(EncoderTest, NoTableOrDivisorMakesASmallerFile)
{
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round)
    {
        Bytes values;
        const size_t distinct = 1 + random() % 5;
        while (values.size() < distinct)
        {
            const uint8_t value = random() % 3 == 0 ? 0 : uint8_t(random());
            if (std::find(values.begin(), values.end(), value) == values.end())
                values.push_back(value);
        }
        Bytes input;
        const size_t length = 1 + random() % 40;
        for (size_t i = 0; i < length; ++i)
            input.push_back(values[random() % (1 + random() % values.size())]);
        Bytes present;
        for (const uint8_t value : values)
            if (std::find(input.begin(), input.end(), value) != input.end())
                present.push_back(value);
        std::sort(present.begin(), present.end());
        uint64_t smallest = 0;
        do
        {
            const bool zeroLast = present.back() == 0 && present.size() > 1;
            for (uint32_t divisor = 0; divisor <= 255; ++divisor)
            {
                for (const size_t table : {present.size(), present.size() - (zeroLast ? 1 : 0)})
                {
                    const uint64_t size = SizeFor(CountsOf(input), present, table, divisor);
                    if (size != 0 && (smallest == 0 || size < smallest))
                        smallest = size;
                }
            }
        } while (std::next_permutation(present.begin(), present.end()));
        Bytes encoded(golomb_encode_bound(input.size()));
        size_t size = 0;
        ASSERT_EQ(golomb_encode(input.data(), input.size(), encoded.data(), encoded.size(), &size),
                  GOLOMB_COMPLETE);
        encoded.resize(size);
        EXPECT_EQ(size, smallest) << "round " << round;
        Bytes decoded;
        EXPECT_EQ(DecodeBytes(encoded, decoded), golomb::Status::Complete);
        EXPECT_TRUE(SameBytes(decoded, input)) << "round " << round;
    }
}

// The smallest form for inputs that hold 0x00 once: its table entry is
// saved, and the decoders give it back from the first index past the table.
TEST(EncoderTest, ZeroLeftOutOfTheTableWhereThatIsSmaller)
{
    Bytes fifteen(15, 'a');
    fifteen[7] = 0;
    const struct
    {
        const char* name;
        Bytes input;
        size_t size;
        size_t table;
    } cases[] = {// a: 0, 0x00: 10, one bit each way; the table loses a byte.
                 {"15 bytes, one 0x00", fifteen, 9, 1},
                 // The table keeps its one entry.
                 {"0x00 alone", Bytes(5, 0), 8, 1},
                 // 17 bits without 0x00 against 10 with it: a tie in bytes,
                 // which keeps the table whole.
                 {"0x00 most frequent", Bytes{0, 0, 0, 0, 0, 0, 0, 0, 'b'}, 10, 2}};
    for (const auto& c : cases)
    {
        Bytes encoded;
        ASSERT_EQ(EncodeBytes(c.input, encoded), golomb::Status::Complete);
        EXPECT_EQ(encoded.size(), c.size) << c.name;
        EXPECT_EQ(size_t(encoded[1]) + 1, c.table) << c.name;
        Bytes decoded;
        EXPECT_EQ(DecodeBytes(encoded, decoded), golomb::Status::Complete);
        EXPECT_TRUE(SameBytes(decoded, c.input)) << c.name;
    }
}

TEST(EncoderTest, EmptyInputMakesTheSmallestWellFormedFile)
{
    Bytes encoded;
    ASSERT_EQ(EncodeBytes(Bytes(), encoded), golomb::Status::Complete);
    EXPECT_EQ(encoded, (Bytes{0, 0, 0, 0, 0, 0, 0}));
}

TEST(EncoderTest, TableIsMostFrequentFirstTiesBySmallerByte)
{
    ByteCounts counts = {};
    counts[uint8_t('z')] = 5;
    counts[uint8_t('a')] = 2;
    counts[uint8_t('m')] = 5;
    counts[uint8_t('b')] = 2;
    const EncodingPlan plan(counts);
    EXPECT_EQ(Bytes(plan.GetTable().begin(), plan.GetTable().end()), (Bytes{'m', 'z', 'a', 'b'}));
    EXPECT_EQ(plan.GetSymbolCount(), 14u);
}

TEST(EncoderTest, HalvingCountsUseUnaryCodes)
{
    Bytes encoded;
    ASSERT_EQ(EncodeBytes(HalvingCounts(), encoded), golomb::Status::Complete);
    EXPECT_EQ(encoded[0], 1) << "the long code words this case exists for are not exercised";
}

TEST(EncoderTest, ReadAndWriteFailuresAreReported)
{
    // Reads fail in the first block, or inside or right at the start of a
    // later one.
    const Bytes input = RandomBytes(3 << 20, true, 3);
    for (size_t failAt : {size_t(400000), size_t(2500000), size_t(2 << 20)})
    {
        FailingSource failing(input, failAt);
        Bytes encoded;
        golomb::detail::VectorSink sink(encoded);
        StreamEncoder reader(&failing);
        EXPECT_EQ(reader.Encode(&sink), golomb::Status::ReadError) << "fail at " << failAt;
    }

    // Writes fail in the first block, or in a later one, which either
    // thread may have coded.
    for (size_t capacity : {size_t(1000), size_t(700000)})
    {
        golomb::detail::MemorySource source(input.data(), input.size());
        FailingSink full(capacity);
        StreamEncoder writer(&source);
        EXPECT_EQ(writer.Encode(&full), golomb::Status::WriteError) << "capacity " << capacity;
    }
}

TEST(EncoderTest, BlocksWhoseCodeWordsOutgrowTheBufferRoundTrip)
{
    // Zeros make unary codes best; two blocks of bytes 1 to 20 then take
    // 11.5 bits a byte, more than a block's code buffer holds.
    const size_t mib = size_t(1) << 20;
    Bytes rare;
    for (size_t i = 0; i < mib; ++i)
        rare.push_back(uint8_t(1 + i % 20));
    Bytes input(4 * mib, 0);
    input.insert(input.end(), rare.begin(), rare.end());
    input.insert(input.end(), 3 * mib, 0);
    input.insert(input.end(), rare.begin(), rare.end());
    input.insert(input.end(), 4 * mib, 0);
    Bytes encoded;
    ASSERT_EQ(EncodeBytes(input, encoded), golomb::Status::Complete);
    EXPECT_EQ(encoded[0], 1) << "the long code words this case exists for are not exercised";
    Bytes decoded;
    EXPECT_EQ(DecodeBytes(encoded, decoded), golomb::Status::Complete);
    EXPECT_TRUE(SameBytes(decoded, input)) << "round trip differs";
}

// Serves `first` until it is rewound, then `second`: a file that changed
// between the two passes.
class ChangingSource : public golomb::Source
{
public:
    ChangingSource(const Bytes& first, const Bytes& second)
        : m_data(first), m_next(second), m_source(m_data.data(), m_data.size())
    {
    }
    size_t Read(uint8_t* into, size_t size) override { return m_source.Read(into, size); }
    bool Failed() const override { return false; }
    bool Rewind() override
    {
        m_data = m_next;
        m_source = golomb::detail::MemorySource(m_data.data(), m_data.size());
        return true;
    }

private:
    Bytes m_data;
    Bytes m_next;
    golomb::detail::MemorySource m_source;
};

// Encodes `first`, which turns into `second` between the passes, and
// decodes the file again; the encoding and the decoding must complete.
Bytes RestoredAfterChange(const Bytes& first, const Bytes& second)
{
    ChangingSource source(first, second);
    Bytes encoded;
    golomb::detail::VectorSink sink(encoded);
    StreamEncoder encoder(&source);
    EXPECT_EQ(encoder.Encode(&sink), golomb::Status::Complete);
    Bytes decoded;
    EXPECT_EQ(DecodeBytes(encoded, decoded), golomb::Status::Complete);
    return decoded;
}

TEST(EncoderTest, InputChangedBetweenPassesIsRefused)
{
    // Skewed bytes are multiples of 37. A 1 is in no table; swapping 0 and
    // 37 keeps every byte in the table, and only the counts tell. In the long
    // input (coded by pairs) changes fall early or late in the first and the
    // second block, which either thread may code; the short one is coded
    // three bytes a step. Or the input is one byte short.
    const struct
    {
        size_t size;
        std::vector<size_t> changes;
    } cases[] = {{3 << 20, {100, 700000, 1300000, 1950000}}, {200000, {0, 100, 99999, 199999}}};
    for (const auto& c : cases)
    {
        const Bytes input = RandomBytes(c.size, true, 4);
        std::vector<Bytes> changed;
        for (size_t at : c.changes)
        {
            changed.push_back(input);
            changed.back()[at] = 1;
            changed.push_back(input);
            changed.back()[at] = input[at] == 37 ? 0 : 37;
        }
        changed.push_back(Bytes(input.begin(), input.end() - 1));
        for (const Bytes& second : changed)
        {
            ChangingSource source(input, second);
            Bytes encoded;
            golomb::detail::VectorSink sink(encoded);
            StreamEncoder encoder(&source);
            EXPECT_EQ(encoder.Encode(&sink), golomb::Status::InputChanged)
                << "input of " << c.size << " changed to " << second.size();
        }
    }
}

TEST(EncoderTest, BytesAppendedAfterCountingAreLeftOut)
{
    // A growing log: the file holds what the input held when it was counted.
    const Bytes input = RandomBytes(3 << 20, true, 6);
    Bytes grown = input;
    grown.insert(grown.end(), 5000, 37);
    EXPECT_TRUE(RestoredAfterChange(input, grown) == input);
}

TEST(EncoderTest, InputReorderedBetweenPassesIsCodedAsRead)
{
    // The same bytes, reversed: every byte is in the table and the count
    // holds, but the blocks' code lengths change, so the bit phases the
    // first pass worked out for them are wrong. The file must still hold
    // what the second pass read.
    const Bytes input = RandomBytes(3 << 20, true, 5);
    const Bytes reversed(input.rbegin(), input.rend());
    EXPECT_TRUE(RestoredAfterChange(input, reversed) == reversed)
        << "the file does not hold the input as read";
}

TEST(EncoderTest, CodingLoopReadsNothingPastItsInput)
{
    // Random bytes take the fast loop that fetches pairs ahead of the bytes
    // it codes. Each input ends where an unreadable page begins, at every
    // step alignment of its last bytes and at lengths around the first
    // that fetches ahead at all.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t span = 4 * page;
    void* const mapped =
        mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    uint8_t* const region = static_cast<uint8_t*>(mapped);
    ASSERT_EQ(mprotect(region + span, page, PROT_NONE), 0);
    const Bytes random = RandomBytes(span, false, 12);
    for (size_t size : {size_t(54), size_t(55), size_t(60), span - 5, span - 4, span - 3, span - 2,
                        span - 1, span})
    {
        uint8_t* const input = region + span - size;
        std::copy(random.begin(), random.begin() + ptrdiff_t(size), input);
        ByteCounts counts = {};
        for (size_t i = 0; i < size; ++i)
            ++counts[input[i]];
        const EncodingPlan plan(counts);
        const CodeTable codes(plan, true);
        Bytes code(32 * size + 64);
        BitPacker packer(code.data());
        ByteTally tally;
        const uint8_t* p = input;
        EXPECT_TRUE(codes.Encode(p, input + size, packer, code.size(), tally)) << size;
        EXPECT_EQ(p, input + size) << size;
    }
    munmap(mapped, span + page);
}

TEST(EncoderTest, BlockPhasesAreWhereEachBlocksCodeWordsStart)
{
    // Blocks of odd lengths, recorded out of order as threads would: each
    // block's phase must be where its code words start when the blocks are
    // coded one after another.
    const Bytes input = RandomBytes(60000, true, 9);
    ByteCounts counts = {};
    for (uint8_t byte : input)
        ++counts[byte];
    const EncodingPlan plan(counts);
    const CodeTable codes(plan, true);
    const std::vector<size_t> ends = {1, 2, 1001, 1003, 30000, 60000};
    BlockPhases phases;
    for (size_t block = ends.size(); block-- > 0;)
    {
        ByteCounts blockCounts = {};
        for (size_t i = block == 0 ? 0 : ends[block - 1]; i < ends[block]; ++i)
            ++blockCounts[input[i]];
        phases.Record(block, blockCounts);
    }
    phases.Resolve(codes);

    Bytes code(input.size() * 8);
    BitPacker packer(code.data());
    const uint8_t* p = input.data();
    ByteTally tally;
    for (size_t block = 0; block < ends.size(); ++block)
    {
        EXPECT_EQ(phases.PhaseOf(block), packer.PendingBits()) << "block " << block;
        const size_t room = code.size() - size_t(packer.Position() - code.data());
        ASSERT_TRUE(codes.Encode(p, input.data() + ends[block], packer, room, tally));
        ASSERT_EQ(p, input.data() + ends[block]);
    }
    EXPECT_EQ(phases.PhaseOf(ends.size()), 0) << "a block never recorded";
}
} // namespace
