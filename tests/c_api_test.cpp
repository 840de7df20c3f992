// The C interface: one-shot calls against the C++ ones and the bit-by-bit
// model, the incremental contexts on random chunkings, and the promises on
// stacks, tables and memory.
#include "golomb/golomb.h"
#include "lib/memory_io.h"
#include "tests/c_memory_reader.h"
#include "tests/reading_source.h"
#include "tests/reference_decoder.h"
#include "tests/same_bytes.h"
#include "tests/sample_text.h"
#include "tests/sanitized.h"

#include <golomb.h>
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>

namespace
{
Bytes Encoded(const Bytes& data)
{
    Bytes packed;
    EXPECT_EQ(golomb::Encode(data.data(), data.size(), packed), golomb::Status::Complete);
    return packed;
}

// Inputs of every kind the format has: empty, one byte value (divisor 0),
// long quotients, random bytes, text.
std::vector<Bytes> Inputs()
{
    std::mt19937 random(3);
    Bytes uniform(70000);
    for (uint8_t& byte : uniform)
        byte = uint8_t(random());
    Bytes skewed(5000, 'a');
    for (int i = 0; i < 256; ++i)
        skewed.push_back(uint8_t(i));
    return {Bytes(), Bytes(1000, 'x'), skewed, uniform, Text(200000, 5)};
}

TEST(CApiTest, OneShotCallsMatchTheCppOnesAndTheBound)
{
    EXPECT_EQ(std::string(golomb_version()), "3.0.0");
    EXPECT_EQ(GOLOMB_VERSION_NUMBER, 30000);
    for (const Bytes& data : Inputs())
    {
        const Bytes expected = Encoded(data);
        const size_t bound = golomb_encode_bound(data.size());
        ASSERT_GE(bound, expected.size()) << data.size();
        Bytes packed(bound);
        size_t packedSize = 0;
        ASSERT_EQ(golomb_encode(data.data(), data.size(), packed.data(), bound, &packedSize),
                  GOLOMB_COMPLETE);
        packed.resize(packedSize);
        EXPECT_TRUE(SameBytes(packed, expected)) << data.size();
        // One byte short is refused, and nothing is written past it.
        Bytes tight(expected.size() + 16, 0xEE);
        EXPECT_EQ(
            golomb_encode(data.data(), data.size(), tight.data(), expected.size() - 1, nullptr),
            GOLOMB_OUTPUT_FULL);
        EXPECT_EQ(tight[expected.size() - 1], 0xEE);

        // Decoding: the stream's length, and room for the count or nothing.
        Bytes joined = expected;
        joined.push_back(0x5A);
        Bytes restored(data.size() + 1);
        size_t restoredSize = 0;
        size_t used = 0;
        ASSERT_EQ(golomb_decode(joined.data(), joined.size(), restored.data(), data.size(),
                                &restoredSize, &used),
                  GOLOMB_COMPLETE);
        EXPECT_EQ(used, expected.size());
        EXPECT_TRUE(Bytes(restored.begin(), restored.begin() + long(restoredSize)) == data);
        if (!data.empty())
        {
            EXPECT_EQ(golomb_decode(expected.data(), expected.size(), restored.data(),
                                    data.size() - 1, nullptr, nullptr),
                      GOLOMB_OUTPUT_FULL);
        }
        golomb_header header;
        size_t headerBytes = 0;
        ASSERT_EQ(golomb_read_header(expected.data(), expected.size(), &header, &headerBytes),
                  GOLOMB_COMPLETE);
        EXPECT_EQ(header.symbol_count, data.size());
        EXPECT_EQ(headerBytes, 6u + header.table_size);
    }
}

// The one-shot decode on a reused context gives what golomb_decode gives,
// whatever came before it: other sizes, cut streams, a full output, and a
// stream under way in the incremental calls, which it leaves as it was.
TEST(CApiTest, ReusedOneShotDecodeMatchesTheOneShotCall)
{
    std::vector<Bytes> streams;
    for (const Bytes& data : Inputs())
        streams.push_back(Encoded(data));
    streams.push_back(Encoded(Text(3 << 20, 8)));
    const Bytes whole = streams.back();
    golomb_decoder* const decoder = golomb_decoder_create();
    ASSERT_NE(decoder, nullptr);
    // Half a stream into the incremental calls, to be finished at the end.
    const Bytes pending = Encoded(Text(5000, 9));
    Bytes pendingOut(5000);
    golomb_in in = {pending.data(), pending.size() / 2, 0};
    golomb_out out = {pendingOut.data(), pendingOut.size(), 0};
    ASSERT_EQ(golomb_decoder_run(decoder, &in, &out, 0), GOLOMB_NEED_MORE);

    struct Case
    {
        Bytes input;
        size_t room;
    };
    std::vector<Case> cases;
    for (const Bytes& stream : streams)
        cases.push_back({stream, 4 << 20});
    cases.push_back({Bytes(whole.begin(), whole.begin() + long(whole.size() / 2)), 4 << 20});
    cases.push_back({whole, 1000});                                      // the output too small
    cases.push_back({Bytes(whole.begin(), whole.begin() + 3), 4 << 20}); // inside the header
    cases.push_back({streams[2], 4 << 20}); // a small one after the large
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& test = cases[i];
        Bytes expected(test.room), got(test.room);
        size_t expectedSize = 9, expectedUsed = 9, gotSize = 7, gotUsed = 7;
        const golomb_status status =
            golomb_decode(test.input.data(), test.input.size(), expected.data(), test.room,
                          &expectedSize, &expectedUsed);
        EXPECT_EQ(golomb_decoder_decode(decoder, test.input.data(), test.input.size(), got.data(),
                                        test.room, &gotSize, &gotUsed),
                  status)
            << "case " << i;
        EXPECT_EQ(gotSize, expectedSize) << "case " << i;
        EXPECT_EQ(gotUsed, expectedUsed) << "case " << i;
        expected.resize(expectedSize);
        got.resize(gotSize);
        EXPECT_TRUE(SameBytes(got, expected)) << "case " << i;
    }
    in.size = pending.size();
    ASSERT_EQ(golomb_decoder_run(decoder, &in, &out, 1), GOLOMB_COMPLETE);
    EXPECT_TRUE(SameBytes(pendingOut, Text(5000, 9)));
    EXPECT_EQ(
        golomb_decoder_decode(nullptr, whole.data(), whole.size(), nullptr, 0, nullptr, nullptr),
        GOLOMB_INVALID_ARGUMENT);
    EXPECT_EQ(golomb_decoder_size(nullptr), 0u);
    golomb_decoder_free(decoder);
}

// The one-shot encode on a reused context writes golomb_encode's bytes,
// whatever came before it: other sizes, a full output, a count under way
// in the incremental calls, which it leaves as it was.
TEST(CApiTest, ReusedOneShotEncodeMatchesTheOneShotCall)
{
    std::vector<Bytes> inputs = Inputs();
    inputs.push_back(Text(3 << 20, 10));
    inputs.push_back(inputs[2]);
    golomb_encoder* const encoder = golomb_encoder_create();
    ASSERT_NE(encoder, nullptr);
    const Bytes pending = Text(5000, 11);
    ASSERT_EQ(golomb_encoder_count(encoder, pending.data(), pending.size()), GOLOMB_COMPLETE);
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const Bytes& data = inputs[i];
        const Bytes expected = Encoded(data);
        for (const size_t room : {expected.size(), expected.size() - 1})
        {
            Bytes got(room + 1, 0xEE);
            size_t size = 7;
            EXPECT_EQ(
                golomb_encoder_encode(encoder, data.data(), data.size(), got.data(), room, &size),
                room < expected.size() ? GOLOMB_OUTPUT_FULL : GOLOMB_COMPLETE)
                << "input " << i;
            EXPECT_EQ(got[room], 0xEE) << "input " << i;
            if (room == expected.size())
            {
                got.resize(size);
                EXPECT_TRUE(SameBytes(got, expected)) << "input " << i;
            }
        }
    }
    Bytes packed(golomb_encode_bound(pending.size()));
    golomb_in in = {pending.data(), pending.size(), 0};
    golomb_out out = {packed.data(), packed.size(), 0};
    ASSERT_EQ(golomb_encoder_run(encoder, &in, &out, 1), GOLOMB_COMPLETE);
    packed.resize(out.pos);
    EXPECT_TRUE(SameBytes(packed, Encoded(pending)));
    EXPECT_EQ(golomb_encoder_encode(nullptr, pending.data(), pending.size(), packed.data(),
                                    packed.size(), nullptr),
              GOLOMB_INVALID_ARGUMENT);
    EXPECT_EQ(golomb_encoder_size(nullptr), 0u);
    golomb_encoder_free(encoder);
}

TEST(CApiTest, TruncatedOneShotDecodeKeepsExactlyTheCompleteSymbols)
{
    const Bytes packed = Encoded(Text(5000, 9));
    for (size_t cut : {size_t(0), size_t(5), size_t(20), packed.size() / 3, packed.size() - 1})
    {
        const Bytes part(packed.begin(), packed.begin() + long(cut));
        const ReferenceResult model = ReferenceDecode(part);
        Bytes restored(5000);
        size_t restoredSize = 99;
        EXPECT_EQ(golomb_decode(part.data(), part.size(), restored.data(), restored.size(),
                                &restoredSize, nullptr),
                  GOLOMB_TRUNCATED)
            << cut;
        restored.resize(restoredSize);
        EXPECT_TRUE(SameBytes(restored, model.output)) << cut;
    }
}

// Feeds `input` in pieces of 1 to `most` bytes, with room of 1 to `most`
// bytes, through a reusable decoder, until its input ends: every stream's
// output, and the input position after each.
struct Chunked
{
    golomb_status last;
    Bytes output;
    std::vector<size_t> ends;
};

Chunked DecodeInPieces(golomb_decoder* decoder, const Bytes& input, size_t most,
                       std::mt19937& random)
{
    Chunked result = {GOLOMB_NEED_MORE, Bytes(), {}};
    std::uniform_int_distribution<size_t> piece(1, most);
    golomb_in in = {input.data(), 0, 0};
    Bytes room(std::max(most, size_t(4096)));
    for (;;)
    {
        in.size = std::min(input.size(), in.pos + piece(random));
        golomb_out out = {room.data(), std::min(room.size(), piece(random)), 0};
        result.last = golomb_decoder_run(decoder, &in, &out, in.size == input.size());
        result.output.insert(result.output.end(), room.begin(), room.begin() + long(out.pos));
        if (result.last == GOLOMB_COMPLETE)
        {
            result.ends.push_back(in.pos);
            if (in.pos == input.size())
                return result;
            continue;
        }
        if (result.last != GOLOMB_NEED_MORE)
            return result;
    }
}

TEST(CApiTest, IncrementalDecoderOnAnyChunkingMatchesTheModel)
{
    std::mt19937 random(11);
    golomb_decoder* const decoder = golomb_decoder_create();
    ASSERT_NE(decoder, nullptr);
    for (const Bytes& data : Inputs())
    {
        const Bytes packed = Encoded(data);
        // Large pieces take the fast loop, which small ones never pay for.
        for (size_t most : {size_t(1), size_t(3), size_t(64), size_t(5000), size_t(100000)})
        {
            // Two streams joined: both restored, each end found exactly.
            Bytes joined = packed;
            joined.insert(joined.end(), packed.begin(), packed.end());
            golomb_decoder_reset(decoder);
            const Chunked whole = DecodeInPieces(decoder, joined, most, random);
            EXPECT_EQ(whole.last, GOLOMB_COMPLETE) << data.size() << " " << most;
            Bytes twice = data;
            twice.insert(twice.end(), data.begin(), data.end());
            EXPECT_TRUE(SameBytes(whole.output, twice)) << data.size() << " " << most;
            EXPECT_EQ(whole.ends, (std::vector<size_t>{packed.size(), joined.size()}));
            golomb_header header;
            ASSERT_TRUE(golomb_decoder_header(decoder, &header));
            EXPECT_EQ(header.symbol_count, data.size());

            // Cut short: exactly the model's complete symbols.
            const Bytes part(packed.begin(), packed.begin() + long(packed.size() * 2 / 3));
            golomb_decoder_reset(decoder);
            const Chunked cut = DecodeInPieces(decoder, part, most, random);
            EXPECT_EQ(cut.last, part.size() < packed.size() ? GOLOMB_TRUNCATED : GOLOMB_COMPLETE);
            EXPECT_TRUE(SameBytes(cut.output, ReferenceDecode(part).output))
                << data.size() << " " << most;
        }
    }
    // An input that ends before any stream is a truncation too.
    golomb_decoder_reset(decoder);
    golomb_in in = {nullptr, 0, 0};
    golomb_out out = {nullptr, 0, 0};
    EXPECT_EQ(golomb_decoder_run(decoder, &in, &out, 0), GOLOMB_NEED_MORE);
    EXPECT_EQ(golomb_decoder_run(decoder, &in, &out, 1), GOLOMB_TRUNCATED);
    golomb_decoder_free(decoder);
}

// Hand-made streams the encoder never writes: a quotient of more ones than
// one 64-bit load holds, and indexes without a table entry.
TEST(CApiTest, IncrementalDecoderTakesLongQuotients)
{
    // Divisor 1, two entries, two symbols: 100 ones and a zero (index 100,
    // no entry: 00), then index 1.
    Bytes file{1, 1, 2, 0, 0, 0, 0x41, 0x42};
    Bytes bits(100, 1);
    bits.push_back(0);
    bits.insert(bits.end(), {1, 0});
    for (size_t at = 0; at < bits.size(); at += 8)
    {
        uint8_t byte = 0;
        for (size_t bit = 0; bit < 8; ++bit)
            byte = uint8_t(byte << 1 | (at + bit < bits.size() ? bits[at + bit] : 0));
        file.push_back(byte);
    }
    std::mt19937 random(1);
    for (size_t most : {size_t(1), size_t(7), size_t(100)})
    {
        golomb_decoder* const decoder = golomb_decoder_create();
        const Chunked result = DecodeInPieces(decoder, file, most, random);
        golomb_decoder_free(decoder);
        EXPECT_EQ(result.last, GOLOMB_COMPLETE);
        EXPECT_EQ(result.output, (Bytes{0x00, 0x42})) << most;
        EXPECT_TRUE(SameBytes(result.output, ReferenceDecode(file).output));
    }
}

TEST(CApiTest, IncrementalEncoderOnAnyChunkingMatchesTheOneShot)
{
    std::mt19937 random(13);
    golomb_encoder* const encoder = golomb_encoder_create();
    ASSERT_NE(encoder, nullptr);
    for (const Bytes& data : Inputs())
    {
        const Bytes expected = Encoded(data);
        for (size_t most : {size_t(1), size_t(5), size_t(300), size_t(100000)})
        {
            std::uniform_int_distribution<size_t> piece(1, most);
            golomb_encoder_reset(encoder);
            for (size_t at = 0; at < data.size();)
            {
                const size_t size = std::min(piece(random), data.size() - at);
                ASSERT_EQ(golomb_encoder_count(encoder, data.data() + at, size), GOLOMB_COMPLETE);
                at += size;
            }
            // Two bytes more than were counted: they stay in the input.
            Bytes input = data;
            input.insert(input.end(), {'!', '?'});
            golomb_in in = {input.data(), 0, 0};
            Bytes packed;
            uint8_t room[1000];
            golomb_status status = GOLOMB_NEED_MORE;
            while (status == GOLOMB_NEED_MORE)
            {
                in.size = std::min(input.size(), in.pos + piece(random));
                golomb_out out = {room, std::min(sizeof room, piece(random)), 0};
                status = golomb_encoder_run(encoder, &in, &out, in.size == input.size());
                packed.insert(packed.end(), room, room + out.pos);
            }
            EXPECT_EQ(status, GOLOMB_COMPLETE) << data.size() << " " << most;
            EXPECT_EQ(in.pos, data.size());
            EXPECT_TRUE(SameBytes(packed, expected)) << data.size() << " " << most;
        }
    }
    golomb_encoder_free(encoder);
}

TEST(CApiTest, IncrementalEncoderRefusesAnInputThatChanged)
{
    const Bytes data = Text(20000, 2);
    uint8_t room[65536];
    const struct
    {
        Bytes second;
        const char* what;
    } cases[] = {
        {Bytes(data.begin(), data.end() - 1), "one byte short"},
        {[&]
         {
             Bytes other = data;
             std::swap(other[0], other[1000]);
             other[5] = 'z' + 1;
             return other;
         }(),
         "a byte not counted"},
        {[&]
         {
             Bytes other = data;
             other[10] = other[10] == 'a' ? 'b' : 'a';
             return other;
         }(),
         "other counts of counted bytes"},
    };
    for (const auto& c : cases)
    {
        golomb_encoder* const encoder = golomb_encoder_create();
        ASSERT_EQ(golomb_encoder_count(encoder, data.data(), data.size()), GOLOMB_COMPLETE);
        golomb_in in = {c.second.data(), c.second.size(), 0};
        golomb_status status = GOLOMB_NEED_MORE;
        while (status == GOLOMB_NEED_MORE)
        {
            golomb_out out = {room, sizeof room, 0};
            status = golomb_encoder_run(encoder, &in, &out, 1);
        }
        EXPECT_EQ(status, GOLOMB_INPUT_CHANGED) << c.what;
        golomb_encoder_free(encoder);
    }
}

// A call that breaks the rules on its arguments returns
// GOLOMB_INVALID_ARGUMENT and touches nothing: not a byte past a buffer, not
// a position.
TEST(CApiTest, ArgumentsAreCheckedAtEveryCall)
{
    const Bytes data = Text(1000, 5);
    const Bytes packed = Encoded(data);
    golomb_decoder* const decoder = golomb_decoder_create();
    golomb_encoder* const encoder = golomb_encoder_create();
    ASSERT_TRUE(decoder && encoder);
    uint8_t room[4096];
    golomb_header header;
    golomb_options negative = {};
    negative.threads = -1;
    golomb_reader reader = {};
    reader.read = [](void*, void*, size_t) -> size_t { return 0; };
    golomb_writer writer = {};
    writer.write = [](void*, const void*, size_t) -> int { return 0; };
    golomb_reader noRead = reader;
    noRead.read = nullptr;
    // A reserved field set is a field of a later version, not ignored.
    golomb_reader laterReader = reader;
    laterReader.reserved[3] = &reader;
    golomb_writer laterWriter = writer;
    laterWriter.reserved[0] = &writer;
    golomb_options laterOptions = {};
    laterOptions.reserved[4] = &writer;
    const struct
    {
        const char* what;
        size_t inPos;  // for the incremental runs
        size_t outPos; // for the incremental runs
        std::function<golomb_status(golomb_in*, golomb_out*)> call;
    } cases[] = {
        {"decoder run, input position past its end", packed.size() + 1, 0,
         [&](golomb_in* in, golomb_out* out) { return golomb_decoder_run(decoder, in, out, 1); }},
        {"decoder run, output position past its end", 0, sizeof room + 1,
         [&](golomb_in* in, golomb_out* out) { return golomb_decoder_run(decoder, in, out, 1); }},
        {"encoder run, input position past its end", packed.size() + 1, 0,
         [&](golomb_in* in, golomb_out* out) { return golomb_encoder_run(encoder, in, out, 1); }},
        {"encoder run, output position past its end", 0, sizeof room + 1,
         [&](golomb_in* in, golomb_out* out) { return golomb_encoder_run(encoder, in, out, 1); }},
        {"decoder run, no decoder", 0, 0,
         [&](golomb_in* in, golomb_out* out) { return golomb_decoder_run(nullptr, in, out, 1); }},
        {"decoder run, no input", 0, 0,
         [&](golomb_in*, golomb_out* out) { return golomb_decoder_run(decoder, nullptr, out, 1); }},
        {"encoder run, no output", 0, 0,
         [&](golomb_in* in, golomb_out*) { return golomb_encoder_run(encoder, in, nullptr, 1); }},
        {"encoder count, no encoder", 0, 0,
         [&](golomb_in*, golomb_out*) { return golomb_encoder_count(nullptr, data.data(), 1); }},
        {"encoder count, no data", 0, 0,
         [&](golomb_in*, golomb_out*) { return golomb_encoder_count(encoder, nullptr, 1); }},
        {"read header, no header", 0, 0,
         [&](golomb_in*, golomb_out*)
         { return golomb_read_header(packed.data(), packed.size(), nullptr, nullptr); }},
        {"decode, no source", 0, 0,
         [&](golomb_in*, golomb_out*)
         { return golomb_decode(nullptr, 10, room, sizeof room, nullptr, nullptr); }},
        {"encode, no destination", 0, 0,
         [&](golomb_in*, golomb_out*)
         { return golomb_encode(data.data(), data.size(), nullptr, 100, nullptr); }},
        {"decode stream, no reader", 0, 0,
         [&](golomb_in*, golomb_out*)
         { return golomb_decode_stream(nullptr, &writer, nullptr, nullptr); }},
        {"encode stream, no read function", 0, 0,
         [&](golomb_in*, golomb_out*)
         { return golomb_encode_stream(&noRead, &writer, nullptr, nullptr); }},
        {"decode stream, negative threads", 0, 0,
         [&](golomb_in*, golomb_out*)
         { return golomb_decode_stream(&reader, &writer, &negative, nullptr); }},
        {"decode stream, a reader's reserved field set", 0, 0,
         [&](golomb_in*, golomb_out*)
         { return golomb_decode_stream(&laterReader, &writer, nullptr, nullptr); }},
        {"encode stream, a writer's reserved field set", 0, 0,
         [&](golomb_in*, golomb_out*)
         { return golomb_encode_stream(&reader, &laterWriter, nullptr, nullptr); }},
        {"encode stream, an option's reserved field set", 0, 0,
         [&](golomb_in*, golomb_out*)
         { return golomb_encode_stream(&reader, &writer, &laterOptions, nullptr); }},
    };
    for (const auto& c : cases)
    {
        std::fill(std::begin(room), std::end(room), uint8_t(0xA5));
        golomb_in in = {packed.data(), packed.size(), c.inPos};
        golomb_out out = {room, sizeof room, c.outPos};
        EXPECT_EQ(c.call(&in, &out), GOLOMB_INVALID_ARGUMENT) << c.what;
        EXPECT_EQ(in.pos, c.inPos) << c.what;
        EXPECT_EQ(out.pos, c.outPos) << c.what;
        EXPECT_TRUE(
            std::all_of(std::begin(room), std::end(room), [](uint8_t b) { return b == 0xA5; }))
            << c.what;
    }
    // Calls without a status do nothing with a null.
    golomb_decoder_reset(nullptr);
    golomb_encoder_reset(nullptr);
    EXPECT_EQ(golomb_decoder_header(nullptr, &header), 0);
    EXPECT_EQ(golomb_decoder_header(decoder, nullptr), 0);
    EXPECT_STREQ(golomb_status_text(GOLOMB_INVALID_ARGUMENT), "invalid argument");
    EXPECT_EQ(golomb_version_number(), unsigned(GOLOMB_VERSION_NUMBER));
    golomb_decoder_free(decoder);
    golomb_encoder_free(encoder);
}

// The encoder's calls keep their order: counting after the run began is
// refused and loses nothing; after COMPLETE, counting starts the next
// stream; a failure stays until reset.
TEST(CApiTest, IncrementalEncoderHoldsItsOrder)
{
    const Bytes first = Text(3000, 6);
    const Bytes second = Text(500, 7);
    golomb_encoder* const encoder = golomb_encoder_create();
    ASSERT_NE(encoder, nullptr);
    Bytes joined(2 * golomb_encode_bound(first.size()));
    golomb_out out = {joined.data(), joined.size(), 0};
    for (const Bytes* data : {&first, &second})
    {
        ASSERT_EQ(golomb_encoder_count(encoder, data->data(), data->size()), GOLOMB_COMPLETE);
        golomb_in in = {data->data(), data->size() / 2, 0};
        golomb_out small = {out.dst, out.pos + 8, out.pos};
        ASSERT_EQ(golomb_encoder_run(encoder, &in, &small, 0), GOLOMB_NEED_MORE);
        EXPECT_EQ(golomb_encoder_count(encoder, data->data(), data->size()),
                  GOLOMB_INVALID_ARGUMENT);
        out.pos = small.pos;
        in.size = data->size();
        ASSERT_EQ(golomb_encoder_run(encoder, &in, &out, 1), GOLOMB_COMPLETE);
        EXPECT_EQ(in.pos, data->size());
        // Nothing more comes of a run after COMPLETE.
        const size_t end = out.pos;
        EXPECT_EQ(golomb_encoder_run(encoder, &in, &out, 1), GOLOMB_COMPLETE);
        EXPECT_EQ(out.pos, end);
    }
    Bytes expected = Encoded(first);
    const Bytes later = Encoded(second);
    expected.insert(expected.end(), later.begin(), later.end());
    joined.resize(out.pos);
    EXPECT_TRUE(SameBytes(joined, expected));

    // A failure is given again until reset.
    ASSERT_EQ(golomb_encoder_count(encoder, first.data(), first.size()), GOLOMB_COMPLETE);
    golomb_in shorter = {first.data(), first.size() - 1, 0};
    out.pos = 0;
    ASSERT_EQ(golomb_encoder_run(encoder, &shorter, &out, 1), GOLOMB_INPUT_CHANGED);
    golomb_in whole = {first.data(), first.size(), 0};
    EXPECT_EQ(golomb_encoder_run(encoder, &whole, &out, 1), GOLOMB_INPUT_CHANGED);
    EXPECT_EQ(golomb_encoder_count(encoder, first.data(), first.size()), GOLOMB_INPUT_CHANGED);
    golomb_encoder_reset(encoder);
    ASSERT_EQ(golomb_encoder_count(encoder, first.data(), first.size()), GOLOMB_COMPLETE);
    out.pos = 0;
    ASSERT_EQ(golomb_encoder_run(encoder, &whole, &out, 1), GOLOMB_COMPLETE);
    EXPECT_TRUE(SameBytes(Bytes(joined.begin(), joined.begin() + long(out.pos)), Encoded(first)));
    golomb_encoder_free(encoder);
}

// Any thread count is safe: the largest int runs, bounded by what the
// input can use, and so does a thousand for a small input.
TEST(CApiTest, ThreadCountsAreCapped)
{
    const Bytes data = Text(1 << 20, 8);
    const Bytes packed = Encoded(data);
    for (const int threads : {1000, INT_MAX})
    {
        golomb_options options = {};
        options.threads = threads;
        const CMemoryReader reader(packed);
        golomb_report report;
        EXPECT_EQ(
            golomb_decode_stream(reader.Reader(), CMemoryReader::Discard(), &options, &report),
            GOLOMB_COMPLETE)
            << threads;
        EXPECT_EQ(report.output_bytes, data.size()) << threads;
    }
}

// Runs `work` on a thread whose 64 KiB stack (or the system's least, which
// is 128 KiB on aarch64) is painted first, and returns how many bytes of it
// were written: the deepest the thread went.
size_t StackTouched(void* (*work)(void*), void* context)
{
    const size_t kStack = std::max<size_t>(64 * 1024, PTHREAD_STACK_MIN);
    const uint8_t kPaint = 0xA5;
    std::vector<uint8_t> stack(kStack + 4096);
    // The stack's base aligned to a page, as some systems want.
    uint8_t* const base = reinterpret_cast<uint8_t*>(
        (reinterpret_cast<uintptr_t>(stack.data()) + 4095) & ~uintptr_t(4095));
    std::fill(base, base + kStack, kPaint);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    EXPECT_EQ(pthread_attr_setstack(&attributes, base, kStack), 0);
    pthread_t thread;
    EXPECT_EQ(pthread_create(&thread, &attributes, work, context), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    // The stack grows down: the lowest byte that lost its paint.
    const uint8_t* lowest = base;
    while (lowest < base + kStack && *lowest == kPaint)
        ++lowest;
    return size_t(base + kStack - lowest);
}

// Every call, one-shot, incremental or streaming, keeps its tables and
// state on the heap: on a 64 KiB stack each takes at most 16 KiB more than
// a thread that calls nothing.
TEST(CApiTest, CallsTakeLittleOfTheCallersStack)
{
    if (GOLOMB_TEST_SANITIZED)
        GTEST_SKIP() << "a sanitizer's instrumented frames are larger than the code's own";
    struct Work
    {
        Bytes data;
        Bytes packed;
        int call;
        bool done;
    };
    void* (*const run)(void*) = [](void* context) -> void*
    {
        Work& work = *static_cast<Work*>(context);
        const Bytes& data = work.data;
        const Bytes& packed = work.packed;
        Bytes out(golomb_encode_bound(data.size()));
        switch (work.call)
        {
        case 0: // nothing: what the thread itself takes
            work.done = true;
            break;
        case 1:
        {
            size_t size = 0;
            work.done = golomb_encode(data.data(), data.size(), out.data(), out.size(), &size) ==
                            GOLOMB_COMPLETE &&
                        Bytes(out.begin(), out.begin() + long(size)) == packed;
            break;
        }
        case 2:
            work.done = golomb_decode(packed.data(), packed.size(), out.data(), out.size(), nullptr,
                                      nullptr) == GOLOMB_COMPLETE &&
                        Bytes(out.begin(), out.begin() + long(data.size())) == data;
            break;
        case 3:
        {
            Bytes restored;
            work.done = golomb::Decode(packed.data(), packed.size(), restored) ==
                            golomb::Status::Complete &&
                        golomb::Encode(data.data(), data.size(), out) == golomb::Status::Complete;
            break;
        }
        case 4:
        {
            const CMemoryReader reader(packed);
            golomb_options one = {};
            one.threads = 1;
            work.done = golomb_decode_stream(reader.Reader(), CMemoryReader::Discard(), &one,
                                             nullptr) == GOLOMB_COMPLETE;
            break;
        }
        default:
        {
            golomb_decoder* const decoder = golomb_decoder_create();
            golomb_in in = {packed.data(), packed.size(), 0};
            golomb_out room = {out.data(), out.size(), 0};
            work.done = decoder && golomb_decoder_run(decoder, &in, &room, 1) == GOLOMB_COMPLETE;
            golomb_decoder_free(decoder);
        }
        }
        return nullptr;
    };
    Work work = {Text(300000, 4), Bytes(), 0, false};
    work.packed = Encoded(work.data);
    const size_t baseline = StackTouched(run, &work);
    ASSERT_TRUE(work.done);
    for (work.call = 1; work.call <= 5; ++work.call)
    {
        work.done = false;
        const size_t touched = StackTouched(run, &work);
        EXPECT_TRUE(work.done) << work.call;
        EXPECT_LE(touched, baseline + 16 * 1024) << work.call << ": " << touched << " bytes";
    }
}

TEST(CApiTest, TablesOutsideTheFormatAreRefused)
{
    for (size_t entries : {size_t(0), size_t(257), size_t(300)})
    {
        golomb::Header header = {4, Bytes(entries, 0x41), 3};
        EXPECT_TRUE(golomb::WriteHeader(header).empty()) << entries;
        uint8_t bytes[golomb::kMaxTableSize + 1];
        bytes[golomb::kMaxTableSize] = 0xEE;
        EXPECT_FALSE(
            golomb::FlatTable(header, reinterpret_cast<uint8_t(&)[golomb::kMaxTableSize]>(bytes)))
            << entries;
        EXPECT_EQ(bytes[golomb::kMaxTableSize], 0xEE) << entries;
    }
}

TEST(CApiTest, OneShotDecodeReservesOnlyWhatTheInputCanHold)
{
    // Seven bytes announcing 4,294,967,295 symbols: one byte of code words
    // holds 8 at most.
    const Bytes file{1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0x00};
    Bytes restored;
    EXPECT_EQ(golomb::Decode(file.data(), file.size(), restored), golomb::Status::Truncated);
    EXPECT_LE(restored.capacity(), 64u);
}

// A source that hands out one byte a read.
class TrickleSource : public ReadingSource
{
public:
    using ReadingSource::ReadingSource;
    size_t Read(uint8_t* into, size_t size) override
    {
        return ReadingSource::Read(into, std::min<size_t>(size, 1));
    }
};

class CountingSink : public golomb::Sink
{
public:
    bool Write(const uint8_t*, size_t size) override
    {
        bytes += size;
        return true;
    }
    uint64_t bytes = 0;
};

// The encoder's memory does not grow with the number of reads: 4 MB read a
// byte at a time, in a child process whose peak is measured alone.
TEST(CApiTest, StreamingMemoryDoesNotDependOnReadSizes)
{
    const Bytes data = Text(4 << 20, 6);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        rusage before;
        getrusage(RUSAGE_SELF, &before);
        TrickleSource input(data.data(), data.size());
        CountingSink output;
        golomb::Options options;
        options.threads = 2;
        const golomb::Status status = golomb::EncodeStream(input, output, options);
        rusage after;
        getrusage(RUSAGE_SELF, &after);
        const long grewKib = after.ru_maxrss - before.ru_maxrss;
        _exit(status != golomb::Status::Complete ? 2 : grewKib > 32 * 1024 ? 3 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: failed, 3: grew past 32 MiB";
}
// Under a limit on the address space, threads and buffers cannot all be
// had: every call then fails cleanly (GOLOMB_OUT_OF_MEMORY in C,
// std::bad_alloc in C++) or succeeds, and never hangs or aborts. Run in a
// child, whose limit cannot touch the tests; the sanitizers need the
// address space themselves.
TEST(CApiTest, AnAllocationLimitFailsCleanly)
{
#ifdef GOLOMB_TEST_EMULATED
    GTEST_SKIP() << "under emulation an address space limit binds the emulator, not the program";
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#endif
#endif
    const Bytes data = Text(3 << 20, 8);
    const Bytes packed = Encoded(data);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // A little more than the child has now: a few buffers, no thread
        // stacks of 8 MiB.
        long pages = 0;
        if (std::FILE* const statm = std::fopen("/proc/self/statm", "r"))
        {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlimit limit = {rlim_t(pages) * 4096 + (6 << 20), rlim_t(pages) * 4096 + (6 << 20)};
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(4);
        int failures = 0;
        for (int threads : {4, 1})
        {
            golomb::detail::MemorySource input(data.data(), data.size());
            CountingSink none;
            golomb::Options options;
            options.threads = threads;
            try
            {
                golomb::EncodeStream(input, none, options);
                golomb::detail::MemorySource compressed(packed.data(), packed.size());
                golomb::DecodeStream(compressed, none, options);
            }
            catch (const std::bad_alloc&)
            {
                ++failures;
            }
        }
        Bytes big(golomb_encode_bound(data.size()));
        const golomb_status status =
            golomb_encode(data.data(), data.size(), big.data(), big.size(), nullptr);
        if (status != GOLOMB_COMPLETE && status != GOLOMB_OUT_OF_MEMORY)
            _exit(3);
        _exit(failures > 0 ? 0 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "2: no allocation failed under the limit; 3: a wrong status; 4: no limit set";
}
} // namespace
