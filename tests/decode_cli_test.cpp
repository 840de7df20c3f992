/*
 * Runs the decoder program as a separate process and checks what a user would see: its printed
 * text, its exit code and the files it leaves. Each test gets a new fixture with its own TempDir,
 * into which it puts the sample and any files, links or directories the case needs before starting
 * the decoder. Expected messages are compared whole, so a change in wording or a missing newline
 * fails. Several tests also read files back afterwards, to show that a refused run changed
 * nothing.
 */
#include "tests/process_runner.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const std::string kDecoder = GOLOMB_DECODE_PATH;
const std::string kErrorLine =
    "Error: file doesn't exist or you don't have the permission to write\n";
const std::string kCouldNotRead = "Could not read files\n";
const std::string kTruncated = "Error: the input file is truncated\n";

// Divisor 1, table 41 42 43 44, three symbols: decodes to "ABC".
const Bytes kSample{1, 3, 3, 0, 0, 0, 0x41, 0x42, 0x43, 0x44, 0x58};
// Put in an output file beforehand, so that a decoder which truncates it too early is noticed.
const Bytes kKeep{'k', 'e', 'e', 'p'};

class DecodeCliTest : public testing::Test
{
protected:
    // Covers the plain two-name call; tests that need another argument count or a command prefix
    // call RunProcess themselves.
    ProcessResult Decode(const std::string& input, const std::string& output)
    {
        return RunProcess({kDecoder, input, output});
    }
    // Rewrites the same path on every call, so calling it repeatedly within a test is harmless.
    std::string Sample()
    {
        const std::string path = m_dir.Path("sample.gol");
        WriteFileBytes(path, kSample);
        return path;
    }
    TempDir m_dir;
};

TEST_F(DecodeCliTest, UsageTextForTooFewArguments)
{
    // The usage text repeats the program's path just as it was given in argv[0].
    const std::string usage = "Invalid parameters supplied\n\tUsage: " + kDecoder +
                              "  <input file name>  <output file name>\n";
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{kDecoder}, std::vector<std::string>{kDecoder, Sample()}})
    {
        const ProcessResult result = RunProcess(argv);
        EXPECT_EQ(result.out, usage);
        EXPECT_EQ(result.exitCode, 1);
    }
}

TEST_F(DecodeCliTest, DecodesAndIgnoresFurtherArguments)
{
    const std::string output = m_dir.Path("out");
    const ProcessResult result = RunProcess({kDecoder, Sample(), output, "ignored"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 0);
    // The payload 0x58 is 01011000 in bits: 0, 10 and 110 are the quotients 0, 1 and 2, which pick
    // 0x41, 0x42 and 0x43, and the last two bits are padding.
    EXPECT_EQ(ReadFileBytes(output), (Bytes{'A', 'B', 'C'}));
}

TEST_F(DecodeCliTest, RejectedNamesTouchNothing)
{
    mkdir(m_dir.Path("dir").c_str(), 0755);
    const struct
    {
        std::string input;
        std::string output;
    } cases[] = {{m_dir.Path("missing"), m_dir.Path("out")},
                 {m_dir.Path("dir"), m_dir.Path("out")},
                 {"", m_dir.Path("out")},
                 // Names nothing a file can be, though `sample.gol` exists.
                 {Sample() + "/", m_dir.Path("out")},
                 {Sample(), ""}};
    for (const auto& c : cases)
    {
        const ProcessResult result = Decode(c.input, c.output);
        EXPECT_EQ(result.out, kErrorLine) << c.input << " -> " << c.output;
        EXPECT_EQ(result.exitCode, 1);
        // All cases but the last name this path as output, so a file here means the output was
        // created before the names were checked.
        EXPECT_FALSE(FileExists(m_dir.Path("out")));
    }
}

TEST_F(DecodeCliTest, SameFileIsRefusedHoweverSpelt)
{
    const std::string input = Sample();
    // Both links have a different name but lead to the same file, so comparing path text, even
    // normalized, would miss them.
    link(input.c_str(), m_dir.Path("hard").c_str());
    symlink(input.c_str(), m_dir.Path("soft").c_str());
    for (const std::string& output :
         {input, m_dir.Root() + "/./sample.gol", m_dir.Root() + "//sample.gol", m_dir.Path("hard"),
          m_dir.Path("soft")})
    {
        const ProcessResult result = Decode(input, output);
        EXPECT_EQ(result.out, "Error: input and output are the same file\n") << output;
        EXPECT_EQ(result.exitCode, 1);
        // Opening the output for writing would already have emptied the input.
        EXPECT_EQ(ReadFileBytes(input), kSample);
    }
}

TEST_F(DecodeCliTest, UnopenableInputLeavesTheOutputAlone)
{
    // Root opens any file regardless of its mode, so drop to nobody.
    std::vector<std::string> prefix;
    if (geteuid() == 0)
    {
        prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        // The unprivileged user must be able to enter the directory and create files there;
        // otherwise "new" could be absent merely for lack of permission.
        chmod(m_dir.Root().c_str(), 0777);
    }
    const std::string input = Sample();
    // Mode 0 blocks opening but not looking the file up, so the name is accepted and the run gets
    // as far as the open, with its different message.
    chmod(input.c_str(), 0);
    const std::string kept = m_dir.Path("kept");
    WriteFileBytes(kept, kKeep);
    // Writable for everyone, so only the decoder's own order of steps can keep it intact.
    chmod(kept.c_str(), 0666);
    for (const std::string& output : {kept, m_dir.Path("new")})
    {
        std::vector<std::string> argv = prefix;
        argv.insert(argv.end(), {kDecoder, input, output});
        const ProcessResult result = RunProcess(argv);
        EXPECT_EQ(result.out, kCouldNotRead);
        EXPECT_EQ(result.exitCode, 1);
    }
    EXPECT_EQ(ReadFileBytes(kept), kKeep);
    EXPECT_FALSE(FileExists(m_dir.Path("new")));
}

// The input is good here, yet the message is the one used for an unopenable input: it covers
// either side.
TEST_F(DecodeCliTest, UnopenableOutput)
{
    mkdir(m_dir.Path("dir").c_str(), 0755);
    for (const std::string& output :
         {m_dir.Path("no/such/dir/out"), m_dir.Path("dir"), m_dir.Path("dir") + "/"})
    {
        const ProcessResult result = Decode(Sample(), output);
        EXPECT_EQ(result.out, kCouldNotRead) << output;
        EXPECT_EQ(result.exitCode, 1);
    }
}

TEST_F(DecodeCliTest, FailuresDuringDecoding)
{
    const std::string truncated = m_dir.Path("truncated");
    // Divisor 4, six table entries, three symbols. The payload 0x3F is 00111111: 0 is quotient 0
    // and 01 is remainder 1, giving entry 1, 0x22. The five ones left start a quotient that never
    // ends.
    WriteFileBytes(truncated, Bytes{4, 5, 3, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x3F});
    // These runs fail only after both files have opened, so each has its own message. /dev/full
    // opens normally but refuses written data for lack of space.
    const struct
    {
        std::string input;
        std::string output;
        std::string message;
    } cases[] = {{truncated, m_dir.Path("out"), kTruncated},
                 {Sample(), "/dev/full", "Error: could not write the output file\n"},
                 // Opens like a file, but reading its first page fails.
                 {"/proc/self/mem", m_dir.Path("mem"), "Error: could not read the input file\n"}};
    for (const auto& c : cases)
    {
        const ProcessResult result = Decode(c.input, c.output);
        EXPECT_EQ(result.out, c.message) << c.input;
        EXPECT_EQ(result.exitCode, 1);
    }
    // The symbol decoded before the input ran out stays in the output file.
    EXPECT_EQ(ReadFileBytes(m_dir.Path("out")), Bytes{0x22});
}

TEST_F(DecodeCliTest, DoubledSeparatorsAreCollapsed)
{
    mkdir(m_dir.Path("a").c_str(), 0755);
    mkdir(m_dir.Path("a/b").c_str(), 0755);
    const ProcessResult result = Decode(Sample(), m_dir.Root() + "//a//b//out");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(m_dir.Path("a/b/out")), (Bytes{'A', 'B', 'C'}));
}

TEST_F(DecodeCliTest, NamesReachTheFileSystemByteForByte)
{
    const struct
    {
        // 0xFF and 0xFE never occur in UTF-8, so a decoder that converted names through a text
        // encoding would lose or change them.
        std::string input;
        std::string output;
    } cases[] = {{"\xC3\xA9.txt", "\xE5\x90\x8D\xE5\x89\x8D"},
                 {"in\xFF\xFE", "out\xFF\xFE"},
                 {"plain.gol", "caf\xC3\xA9"}};
    for (const auto& c : cases)
    {
        WriteFileBytes(m_dir.Path(c.input), kSample);
        const ProcessResult result = Decode(m_dir.Path(c.input), m_dir.Path(c.output));
        EXPECT_EQ(result.out, "") << c.input;
        EXPECT_EQ(result.exitCode, 0);
        // Reading back under the same bytes shows that the output name wasn't altered either.
        EXPECT_EQ(ReadFileBytes(m_dir.Path(c.output)), (Bytes{'A', 'B', 'C'})) << c.output;
    }
}
} // namespace
