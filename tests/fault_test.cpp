/*
 * Feeds the decoder damaged or extreme code streams and checks the status, output and memory use
 * it ends with. Most hostile streams are put together by hand: the six bytes from Header, then the
 * table entries, then the code bits. Cases that need only a status call DecodeBytes or CloseOutput
 * in the test process. Those that need an exit code, a message or peak memory write files into a
 * TempDir and run the encoder and decoder programs.
 */
#include "app/classic/front_end.h"
#include "tests/file_builder.h"
#include "tests/memory_streams.h"
#include "tests/process_runner.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>

// The library's internals, which these tests and tools reach into.
using namespace golomb::detail;

namespace
{
const std::string kDecoder = GOLOMB_DECODE_PATH;
const std::string kEncoder = GOLOMB_ENCODE_PATH;

class UnclosableStream : public wxMemoryOutputStream
{
public:
    bool Close() override { return false; }
};

TEST(FaultTest, FailedCloseIsAWriteError)
{
    for (golomb::Status status : {golomb::Status::Complete, golomb::Status::Truncated})
    {
        // A failed close overrides either status; a successful one leaves the status as it was.
        UnclosableStream output;
        EXPECT_EQ(CloseOutput(output, status), golomb::Status::WriteError);
    }
    wxMemoryOutputStream closable;
    EXPECT_EQ(CloseOutput(closable, golomb::Status::Truncated), golomb::Status::Truncated);
}

TEST(FaultTest, HugeCountWithShortStreamEndsAtTheStream)
{
    Bytes file = Header(2, 3, 0xFFFFFFFFu);
    // Four table entries, then 0x5F = 01011111. With divisor 2 a code is the quotient's one-bits,
    // a 0 and one remainder bit, so 01 and 01 both give index 1, 0xB2, and 1111 is a quotient
    // without its end.
    for (uint8_t byte : {0xA1, 0xB2, 0xC3, 0xD4, 0x5F})
        file.push_back(byte);
    Bytes output;
    EXPECT_EQ(DecodeBytes(file, output), golomb::Status::Truncated);
    EXPECT_EQ(output, (Bytes{0xB2, 0xB2}));
}

TEST(FaultTest, QuotientOfMillionsWrapsToTheRightEntry)
{
    // 128 * 2^25 = 2^32, so 2^25 one-bits (4 MiB) and the remainder 77 give
    // index 77 after wrapping.
    Bytes file = Header(128, 255, 1);
    // All 256 entries differ, so a wrongly wrapped index shows as a wrong byte; index 77 holds
    // 178.
    for (int i = 0; i < 256; ++i)
        file.push_back(uint8_t(255 - i));
    file.insert(file.end(), (1u << 25) / 8, 0xFF);
    file.push_back(77); // the end-bit 0, then the seven remainder bits 1001101
    Bytes output;
    EXPECT_EQ(DecodeBytes(file, output), golomb::Status::Complete);
    EXPECT_EQ(output, Bytes{255 - 77});
}

TEST(FaultTest, MissingIndexesDoNotGrowMemory)
{
    // Divisor 255 and a one-entry table: 400 quotients times 256 remainders
    // make over a hundred thousand distinct indexes without entries.
    BitWriter bits;
    // The index is q * 255 + r, so q = 0, r = 255 and q = 1, r = 0 both give 255. Just the first
    // code gives index 0.
    for (int q = 0; q < 400; ++q)
        for (int r = 0; r < 256; ++r)
        {
            bits.Put(1, q);
            bits.Put(0);
            bits.PutBits(r, 8);
        }
    Bytes file = Header(255, 0, 400 * 256);
    file.push_back(0x42);
    file.insert(file.end(), bits.Get().begin(), bits.Get().end());
    TempDir dir;
    WriteFileBytes(dir.Path("hostile"), file);
    // A plain file of about the same size, made by the encoder.
    Bytes plain(file.size() + file.size() / 8);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = uint8_t(i * 2654435761u >> 24);
    WriteFileBytes(dir.Path("plain"), plain);
    ASSERT_EQ(RunProcess({kEncoder, dir.Path("plain"), dir.Path("plain.gol")}).exitCode, 0);

    // Both peaks come from the same decoder program, so its fixed cost cancels out and 4 MiB is
    // left for variation.
    const long hostile = RunProcess({kDecoder, dir.Path("hostile"), dir.Path("out1")}).peakKib;
    const long reference = RunProcess({kDecoder, dir.Path("plain.gol"), dir.Path("out2")}).peakKib;
    Bytes expected(400 * 256, 0);
    expected[0] = 0x42; // index 0 is the one entry
    EXPECT_EQ(ReadFileBytes(dir.Path("out1")), expected);
    EXPECT_LT(hostile, reference + 4096) << "peak KiB " << hostile << " against " << reference;
}

TEST(FaultTest, CutAtEveryOffsetGivesAPrefixAndTheTruncationMessage)
{
    TempDir dir;
    const struct
    {
        const char* name;
        Bytes original;
    } inputs[] = {{"text", Bytes{'S', 'o', 'f', 't', ' ', 'b', 'r', 'e', 'a', 'd', ',', ' ', 'w',
                                 'a', 'r', 'm', ' ', 'k', 'e', 't', 't', 'l', 'e', '.', '\n'}},
                  {"skewed", Bytes{0, 0, 0, 1, 0, 0, 2, 0, 1, 0, 0, 0, 3, 0, 0, 9, 0, 200, 0, 0}},
                  {"empty", Bytes{}}};
    for (const auto& input : inputs)
    {
        const std::string original = dir.Path(input.name);
        const std::string encoded = original + ".gol";
        WriteFileBytes(original, input.original);
        ASSERT_EQ(RunProcess({kEncoder, original, encoded}).exitCode, 0);
        const Bytes whole = ReadFileBytes(encoded);
        for (size_t cut = 0; cut <= whole.size(); ++cut)
        {
            const std::string piece = dir.Path("piece");
            // The name is reused, so output left from an earlier run would show: 25 bytes of
            // "text" fail the size check for "skewed", which has 20.
            const std::string output = dir.Path("out");
            WriteFileBytes(piece, Bytes(whole.begin(), whole.begin() + cut));
            const ProcessResult result = RunProcess({kDecoder, piece, output});
            const Bytes restored = ReadFileBytes(output);
            // This must come first: std::equal with three iterators would read past the end of a
            // shorter original.
            ASSERT_LE(restored.size(), input.original.size());
            EXPECT_TRUE(std::equal(restored.begin(), restored.end(), input.original.begin()))
                << input.name << " cut at " << cut;
            if (cut == whole.size())
            {
                EXPECT_EQ(result.exitCode, 0);
                EXPECT_EQ(restored, input.original);
            }
            else
            {
                // For "empty" the output matches at every cut, so just the exit code and message
                // tell a cut file from a whole one.
                EXPECT_EQ(result.exitCode, 1) << input.name << " cut at " << cut;
                EXPECT_EQ(result.out, "Error: the input file is truncated\n");
            }
        }
    }
}
} // namespace
