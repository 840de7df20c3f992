// Joined streams through the library's one loop over them: every stream's
// bytes exactly once, however the reader hands them out and however far
// the decoder reads ahead, and the input's end told from a cut stream.
#include "golomb/golomb.h"
#include "lib/memory_io.h"
#include "tests/reading_source.h"
#include "tests/same_bytes.h"
#include "tests/sample_text.h"

#include <golomb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace
{
Bytes Uniform(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes data(size);
    for (uint8_t& byte : data)
        byte = uint8_t(random());
    return data;
}

Bytes Encoded(const Bytes& data)
{
    Bytes packed;
    EXPECT_EQ(golomb::Encode(data.data(), data.size(), packed), golomb::Status::Complete);
    return packed;
}

// A pipe as the C interface sees it: no length, no rewind, and reads of at
// most `most` bytes, so that a stream's end falls anywhere in a read.
struct PipeReader
{
    const Bytes* data;
    size_t at;
    size_t most;

    golomb_reader Reader()
    {
        golomb_reader reader = {};
        reader.read = [](void* context, void* buffer, size_t size) -> size_t
        {
            PipeReader& self = *static_cast<PipeReader*>(context);
            const size_t count = std::min({size, self.most, self.data->size() - self.at});
            std::copy_n(self.data->begin() + long(self.at), count, static_cast<uint8_t*>(buffer));
            self.at += count;
            return count;
        };
        reader.context = this;
        return reader;
    }
};

golomb_writer Appender(Bytes& into)
{
    golomb_writer writer = {};
    writer.write = [](void* context, const void* data, size_t size) -> int
    {
        const uint8_t* const bytes = static_cast<const uint8_t*>(data);
        static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), bytes,
                                             bytes + size);
        return 0;
    };
    writer.context = &into;
    return writer;
}

// Long streams that span many blocks and threads, between them a stream
// of no symbols and short ones that end inside one read.
std::vector<Bytes> Streams()
{
    return {Text(3 << 20, 1),  Bytes(),          Bytes(1000, 'x'),
            Uniform(70000, 2), Text(1 << 20, 3), Bytes(1, 'y')};
}

TEST(JoinedDecoderTest, EveryStreamComesOnceWhateverTheReadsAndThreads)
{
    const std::vector<Bytes> streams = Streams();
    Bytes joined;
    for (const Bytes& data : streams)
    {
        const Bytes packed = Encoded(data);
        joined.insert(joined.end(), packed.begin(), packed.end());
    }
    struct Case
    {
        int threads;
        size_t most; // bytes a read brings at most
    };
    for (const Case& test : {Case{1, 1}, Case{1, 1 << 20}, Case{2, 7919}, Case{16, 100000}})
    {
        PipeReader pipe = {&joined, 0, test.most};
        const golomb_reader reader = pipe.Reader();
        golomb_options options = {};
        options.threads = test.threads;
        golomb_joined_decoder* const decoder = golomb_joined_decoder_create(&reader, &options);
        ASSERT_NE(decoder, nullptr);
        for (const Bytes& data : streams)
        {
            Bytes restored;
            const golomb_writer writer = Appender(restored);
            golomb_report report;
            ASSERT_EQ(golomb_joined_decoder_next(decoder, &writer, &report), GOLOMB_COMPLETE)
                << test.threads << " threads, reads of " << test.most << ", stream of "
                << data.size();
            EXPECT_TRUE(SameBytes(restored, data)) << test.threads << ", " << test.most;
            EXPECT_EQ(report.stream_bytes, Encoded(data).size());
            EXPECT_EQ(report.output_bytes, data.size());
        }
        // The end, told again to a second call.
        for (int call = 0; call < 2; ++call)
        {
            Bytes none;
            const golomb_writer writer = Appender(none);
            golomb_report report;
            EXPECT_EQ(golomb_joined_decoder_next(decoder, &writer, &report), GOLOMB_TRUNCATED);
            EXPECT_EQ(report.input_bytes, 0u);
            EXPECT_TRUE(none.empty());
        }
        EXPECT_EQ(pipe.at, joined.size());
        golomb_joined_decoder_free(decoder);
    }
}

// Bytes after the last stream that are no whole stream are a truncation
// with bytes read, not the input's end; a failure is returned again.
TEST(JoinedDecoderTest, TrailingBytesAreACutStreamNotTheEnd)
{
    const Bytes first = Encoded(Text(300000, 4));
    const Bytes second = Encoded(Text(200000, 5));
    struct Case
    {
        const char* name;
        Bytes tail;
    };
    const std::vector<Case> cases = {
        {"a header's first bytes", Bytes(second.begin(), second.begin() + 3)},
        {"a stream cut in its code words", Bytes(second.begin(), second.end() - 10)},
    };
    for (const Case& test : cases)
    {
        Bytes joined = first;
        joined.insert(joined.end(), test.tail.begin(), test.tail.end());
        PipeReader pipe = {&joined, 0, 4096};
        const golomb_reader reader = pipe.Reader();
        golomb_joined_decoder* const decoder = golomb_joined_decoder_create(&reader, nullptr);
        ASSERT_NE(decoder, nullptr);
        Bytes restored;
        const golomb_writer writer = Appender(restored);
        golomb_report report;
        ASSERT_EQ(golomb_joined_decoder_next(decoder, &writer, &report), GOLOMB_COMPLETE);
        for (int call = 0; call < 2; ++call)
        {
            EXPECT_EQ(golomb_joined_decoder_next(decoder, &writer, &report), GOLOMB_TRUNCATED)
                << test.name;
            EXPECT_EQ(report.input_bytes, call == 0 ? test.tail.size() : 0u) << test.name;
        }
        golomb_joined_decoder_free(decoder);
    }
}

TEST(JoinedDecoderTest, RefusesWhatTheStreamCallsRefuse)
{
    const Bytes packed = Encoded(Text(100, 6));
    PipeReader pipe = {&packed, 0, 100};
    const golomb_reader reader = pipe.Reader();
    golomb_reader noRead = reader;
    noRead.read = nullptr;
    golomb_options negative = {};
    negative.threads = -1;
    EXPECT_EQ(golomb_joined_decoder_create(nullptr, nullptr), nullptr);
    EXPECT_EQ(golomb_joined_decoder_create(&noRead, nullptr), nullptr);
    EXPECT_EQ(golomb_joined_decoder_create(&reader, &negative), nullptr);
    golomb_joined_decoder* const decoder = golomb_joined_decoder_create(&reader, nullptr);
    ASSERT_NE(decoder, nullptr);
    Bytes restored;
    const golomb_writer writer = Appender(restored);
    golomb_writer noWrite = {};
    EXPECT_EQ(golomb_joined_decoder_next(decoder, &noWrite, nullptr), GOLOMB_INVALID_ARGUMENT);
    EXPECT_EQ(golomb_joined_decoder_next(decoder, nullptr, nullptr), GOLOMB_INVALID_ARGUMENT);
    EXPECT_EQ(golomb_joined_decoder_next(nullptr, &writer, nullptr), GOLOMB_INVALID_ARGUMENT);
    // Nothing was read by the refused calls: the stream is still whole.
    EXPECT_EQ(golomb_joined_decoder_next(decoder, &writer, nullptr), GOLOMB_COMPLETE);
    EXPECT_TRUE(SameBytes(restored, Text(100, 6)));
    golomb_joined_decoder_free(decoder);
    golomb_joined_decoder_free(nullptr);
}

// The C++ face: a source's exception reaches the caller of the stream
// whose read threw, and the streams before it stand.
TEST(JoinedDecoderTest, CppJoinedDecoderCarriesASourcesException)
{
    const Bytes first = Encoded(Text(1000, 7));
    Bytes joined = first;
    const Bytes second = Encoded(Text(400000, 8));
    joined.insert(joined.end(), second.begin(), second.end());
    // Throws at a read that starts past the first stream: the first block
    // read holds that stream whole, and the second stream's reads throw.
    struct Throwing : ReadingSource
    {
        Throwing(const Bytes& data, size_t limit)
            : ReadingSource(data.data(), data.size()), given(0), limit(limit)
        {
        }
        size_t Read(uint8_t* into, size_t size) override
        {
            if (given > limit)
                throw std::runtime_error("thrown");
            const size_t got = ReadingSource::Read(into, size);
            given += got;
            return got;
        }
        size_t given;
        size_t limit;
    };
    Throwing input(joined, first.size());
    // One thread reads no block ahead of the one being decoded.
    golomb::Options options;
    options.threads = 1;
    golomb::JoinedDecoder decoder(input, options);
    Bytes restored;
    golomb::detail::VectorSink output(restored);
    golomb::Report report;
    ASSERT_EQ(decoder.Next(output, &report), golomb::Status::Complete);
    EXPECT_TRUE(SameBytes(restored, Text(1000, 7)));
    EXPECT_EQ(report.streamBytes, first.size());
    EXPECT_THROW(decoder.Next(output), std::runtime_error);
}
} // namespace
