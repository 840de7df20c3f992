#include "golomb/golomb.h"
#include "tests/memory_streams.h"
#include "tests/process_runner.h"
#include "tests/reading_source.h"
#include "tests/same_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

// The library's internals, which these tests and tools reach into.
using namespace golomb::detail;

namespace
{
TEST(HeaderTest, ReadHeaderSaysHowManyBytesItNeeds)
{
    // Divisor 4, four table entries, 0x01020304 symbols, then code bytes.
    const Bytes file{4, 3, 4, 3, 2, 1, 0xA0, 0xA1, 0xA2, 0xA3, 0x55};
    const struct
    {
        size_t size;
        golomb::Status status;
        size_t headerBytes;
    } cases[] = {{0, golomb::Status::Truncated, 6},  {5, golomb::Status::Truncated, 6},
                 {6, golomb::Status::Truncated, 10}, {9, golomb::Status::Truncated, 10},
                 {10, golomb::Status::Complete, 10}, {11, golomb::Status::Complete, 10}};
    for (const auto& c : cases)
    {
        golomb::Header header;
        size_t headerBytes = 0;
        EXPECT_EQ(golomb::ReadHeader(file.data(), c.size, header, headerBytes), c.status) << c.size;
        EXPECT_EQ(headerBytes, c.headerBytes) << c.size;
        if (c.status != golomb::Status::Complete)
            continue;
        EXPECT_EQ(header.divisor, 4);
        EXPECT_EQ(header.symbolCount, 0x01020304u);
        EXPECT_EQ(header.table, (Bytes{0xA0, 0xA1, 0xA2, 0xA3}));
        EXPECT_EQ(golomb::WriteHeader(header), Bytes(file.begin(), file.begin() + 10));
    }
}

Bytes Text(size_t size)
{
    std::mt19937 random(7);
    std::geometric_distribution<int> ranks(0.2);
    Bytes text(size);
    for (uint8_t& byte : text)
        byte = uint8_t('a' + ranks(random) % 26);
    return text;
}

TEST(LibraryTest, MemoryFormsRoundTripAndReportTruncation)
{
    const Bytes text = Text(100000);
    Bytes packed;
    ASSERT_EQ(golomb::Encode(text.data(), text.size(), packed), golomb::Status::Complete);
    Bytes restored{'x'};
    EXPECT_EQ(golomb::Decode(packed.data(), packed.size(), restored), golomb::Status::Complete);
    EXPECT_TRUE(SameBytes(restored, text));

    // Cut inside the table, then inside the code stream: the output holds
    // the complete symbols only, and nothing of what `out` held before.
    golomb::Header header;
    size_t headerBytes;
    ASSERT_EQ(golomb::ReadHeader(packed.data(), packed.size(), header, headerBytes),
              golomb::Status::Complete);
    for (size_t cut : {headerBytes - 1, packed.size() / 2})
    {
        EXPECT_EQ(golomb::Decode(packed.data(), cut, restored), golomb::Status::Truncated);
        EXPECT_LT(restored.size(), text.size());
        EXPECT_TRUE(std::equal(restored.begin(), restored.end(), text.begin()));
    }
}

// A source that claims more bytes than a header can count, and reads none.
class HugeSource : public golomb::Source
{
public:
    size_t Read(uint8_t*, size_t) override
    {
        ++reads;
        return 0;
    }
    bool Failed() const override { return false; }
    bool Rewind() override { return true; }
    int64_t Length() const override { return int64_t(golomb::kMaxSymbols) + 1; }
    int reads = 0;
};

TEST(LibraryTest, StreamingForms)
{
    // Long enough for many blocks, so that the threads share them; the
    // output is the same bytes whatever their number, whatever the cores.
    const Bytes text = Text(5 << 20);
    for (int threads : {0, 1, 2, 3, 4})
    {
        golomb::Options options;
        options.threads = threads;
        golomb::detail::MemorySource input(text.data(), text.size());
        Bytes packed;
        golomb::detail::VectorSink packedSink(packed);
        ASSERT_EQ(golomb::EncodeStream(input, packedSink, options), golomb::Status::Complete);
        Bytes expected;
        ASSERT_EQ(golomb::Encode(text.data(), text.size(), expected), golomb::Status::Complete);
        EXPECT_TRUE(SameBytes(packed, expected)) << threads;

        golomb::detail::MemorySource packedSource(packed.data(), packed.size());
        Bytes restored;
        golomb::detail::VectorSink restoredSink(restored);
        EXPECT_EQ(golomb::DecodeStream(packedSource, restoredSink, options),
                  golomb::Status::Complete);
        EXPECT_TRUE(SameBytes(restored, text)) << threads;
    }

    HugeSource huge;
    Bytes none;
    golomb::detail::VectorSink sink(none);
    EXPECT_EQ(golomb::EncodeStream(huge, sink), golomb::Status::TooLarge);
    EXPECT_EQ(huge.reads, 0) << "a source that states its length is refused unread";
    EXPECT_TRUE(none.empty());
}
// A source or a sink that throws on its `limit`th call.
class Thrown : public std::runtime_error
{
public:
    Thrown() : std::runtime_error("thrown") {}
};

class ThrowingSource : public ReadingSource
{
public:
    ThrowingSource(const Bytes& data, int limit)
        : ReadingSource(data.data(), data.size()), m_left(limit)
    {
    }
    size_t Read(uint8_t* into, size_t size) override
    {
        if (--m_left == 0)
            throw Thrown();
        return ReadingSource::Read(into, std::min<size_t>(size, 4096));
    }

private:
    int m_left;
};

class ThrowingSink : public golomb::Sink
{
public:
    explicit ThrowingSink(int limit) : m_left(limit) {}
    bool Write(const uint8_t*, size_t) override
    {
        if (--m_left == 0)
            throw Thrown();
        return true;
    }

private:
    int m_left;
};

// An exception from a source or a sink reaches the caller, with every
// helper thread stopped: never a hang, never an abort. Sources here hand
// out 4 KiB a read, so that a throw can fall inside a block.
TEST(LibraryTest, ExceptionsReachTheCallerWithEveryThreadStopped)
{
    const Bytes text = Text(3 << 20);
    Bytes packed;
    ASSERT_EQ(golomb::Encode(text.data(), text.size(), packed), golomb::Status::Complete);
    for (int threads : {1, 2, 4})
    {
        golomb::Options options;
        options.threads = threads;
        // The encoder's second pass starts at read 769.
        for (int limit : {1, 2, 30, 300, 900})
        {
            ThrowingSource input(text, limit);
            ThrowingSink none(-1); // never
            EXPECT_THROW(golomb::EncodeStream(input, none, options), Thrown)
                << threads << " " << limit;
            if (size_t(limit) * 4096 > packed.size())
                continue;
            ThrowingSource compressed(packed, limit);
            EXPECT_THROW(golomb::DecodeStream(compressed, none, options), Thrown)
                << threads << " " << limit;
        }
        for (int limit : {1, 2, 5, 20})
        {
            golomb::detail::MemorySource input(text.data(), text.size());
            ThrowingSink sink(limit);
            EXPECT_THROW(golomb::EncodeStream(input, sink, options), Thrown)
                << threads << " " << limit;
            golomb::detail::MemorySource compressed(packed.data(), packed.size());
            ThrowingSink restored(limit);
            EXPECT_THROW(golomb::DecodeStream(compressed, restored, options), Thrown)
                << threads << " " << limit;
        }
    }
}
} // namespace
