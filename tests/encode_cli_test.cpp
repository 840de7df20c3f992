/*
 * Runs the built encoder and decoder as separate processes and checks what they print, their exit
 * codes and the files they leave. Each test makes its own temporary directory through the fixture.
 * A successful encode prints nothing and exits with 0, while a refusal or failure prints its
 * message and exits with 1.
 */
#include "tests/process_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
const std::string kEncoder = GOLOMB_ENCODE_PATH;
const std::string kDecoder = GOLOMB_DECODE_PATH;
const std::string kTooLarge = "Error: the input file is too large for this format\n";
const Bytes kKeep{'k', 'e', 'e', 'p'};

class EncodeCliTest : public testing::Test
{
protected:
    // Each call rewrites the same path with the same bytes, so calling it twice gives one file
    // under one name.
    std::string Text()
    {
        const std::string path = m_dir.Path("text \xC3\xA9");
        const std::string text = "It was a bright cold day in April, and the clocks were "
                                 "striking thirteen.\n";
        WriteFileBytes(path, Bytes(text.begin(), text.end()));
        return path;
    }
    TempDir m_dir;
};

TEST_F(EncodeCliTest, RoundTripThroughBothPrograms)
{
    const std::string input = Text();
    // The byte 0xFF never occurs in UTF-8, so this name must pass through both programs as raw
    // bytes.
    const ProcessResult encoded = RunProcess({kEncoder, input, m_dir.Path("c\xFF")});
    EXPECT_EQ(encoded.out, "");
    EXPECT_EQ(encoded.exitCode, 0);
    const ProcessResult decoded =
        RunProcess({kDecoder, m_dir.Path("c\xFF"), m_dir.Path("restored")});
    EXPECT_EQ(decoded.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(m_dir.Path("restored")), ReadFileBytes(input));
}

TEST_F(EncodeCliTest, SharesTheFrontEndMessages)
{
    // /dev/full opens but refuses every write, and /proc/self/mem opens but cannot be read at
    // address 0, so the last two cases get past opening and fail in the transfer itself.
    const struct
    {
        std::vector<std::string> argv;
        std::string message;
    } cases[] = {{{kEncoder},
                  "Invalid parameters supplied\n\tUsage: " + kEncoder +
                      "  <input file name>  <output file name>\n"},
                 {{kEncoder, m_dir.Path("missing"), m_dir.Path("out")},
                  "Error: file doesn't exist or you don't have the permission to write\n"},
                 {{kEncoder, Text(), Text()}, "Error: input and output are the same file\n"},
                 {{kEncoder, Text(), m_dir.Path("no/dir")}, "Could not read files\n"},
                 {{kEncoder, Text(), "/dev/full"}, "Error: could not write the output file\n"},
                 {{kEncoder, "/proc/self/mem", m_dir.Path("mem")},
                  "Error: could not read the input file\n"}};
    for (const auto& c : cases)
    {
        const ProcessResult result = RunProcess(c.argv);
        EXPECT_EQ(result.out, c.message) << c.argv.back();
        EXPECT_EQ(result.exitCode, 1);
    }
}

TEST_F(EncodeCliTest, InputTooLargeIsRefusedBeforeTheOutputIsTouched)
{
    // A sparse file one byte past the largest count costs no disk.
    const std::string huge = m_dir.Path("huge");
    const int fd = open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
    // A failed open gives -1, which makes ftruncate fail too, so this check covers both calls.
    ASSERT_EQ(ftruncate(fd, 0x100000000LL), 0);
    close(fd);
    const std::string kept = m_dir.Path("kept");
    WriteFileBytes(kept, kKeep);
    for (const std::string& output : {kept, m_dir.Path("new")})
    {
        const ProcessResult result = RunProcess({kEncoder, huge, output});
        EXPECT_EQ(result.out, kTooLarge);
        EXPECT_EQ(result.exitCode, 1);
    }
    // Truncating the output before checking the input's size would have emptied this file.
    EXPECT_EQ(ReadFileBytes(kept), kKeep);
    EXPECT_FALSE(FileExists(m_dir.Path("new")));
}
} // namespace
