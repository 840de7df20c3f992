/*
 * Runs the encoder and decoder as child processes on inputs and outputs that are not plain files:
 * pipes, FIFOs, devices, standard output, closed descriptors, symbolic links. SetUp encodes a text
 * from a plain file with the encoder itself, and that result is what later runs are compared with.
 * The tests look at exit status, at what went to either standard stream, and at which files are
 * left, also after a signal in mid-run. The last test instead calls RunTool inside the test
 * process with a tool of its own.
 */
#include "app/classic/front_end.h"
#include "tests/process_runner.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace
{
const std::string kDecoder = GOLOMB_DECODE_PATH;
const std::string kEncoder = GOLOMB_ENCODE_PATH;
const std::string kTruncated = "Error: the input file is truncated\n";
// Divisor 1, table 41 42 43 44, three symbols: decodes to "ABC".
const Bytes kSample{1, 3, 3, 0, 0, 0, 0x41, 0x42, 0x43, 0x44, 0x58};
// Two symbols announced, the second cut short: decodes to 22 only.
const Bytes kTruncatedFile{4, 5, 3, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x3F};

class StreamCliTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Several blocks, so that both threads take part and a pipe delivers
        // them in pieces.
        Bytes text;
        const std::string line = "It was a bright cold day in April, and the clocks were "
                                 "striking thirteen.\n";
        // The line has 74 bytes and the digit makes 75, so the loop ends after 41944 rounds with
        // 3145800 bytes, the first multiple of 75 at or above 3 MiB.
        for (int i = 0; text.size() < (3u << 20); ++i)
        {
            text.insert(text.end(), line.begin(), line.end());
            text.push_back(uint8_t('0' + i % 10));
        }
        WriteFileBytes(m_dir.Path("text"), text);
        ASSERT_EQ(RunProcess({kEncoder, m_dir.Path("text"), m_dir.Path("text.gol")}).exitCode, 0);
        WriteFileBytes(m_dir.Path("sample.gol"), kSample);
        WriteFileBytes(m_dir.Path("truncated.gol"), kTruncatedFile);
        mkdir(m_dir.Path("tmp").c_str(), 0700);
    }

    // `command` with the placeholders {IN}, {OUT}, {FIFO} and {F} filled in.
    std::string Fill(std::string command, const std::string& input)
    {
        const std::pair<std::string, std::string> names[] = {{"{IN}", Quoted(input)},
                                                             {"{OUT}", Quoted(m_dir.Path("out"))},
                                                             {"{FIFO}", Quoted(m_dir.Path("fifo"))},
                                                             {"{F}", Quoted(m_dir.Path("f"))}};
        for (const auto& name : names)
        {
            // The search resumes after the inserted text, so a path that itself contains the
            // placeholder is not expanded again, which would never end.
            for (size_t at = 0; (at = command.find(name.first, at)) != std::string::npos;
                 at += name.second.size())
                command.replace(at, name.first.size(), name.second);
        }
        // Exported rather than set in front of the command, as such a prefix would reach only the
        // first program of a pipeline.
        return "TMPDIR=" + Quoted(m_dir.Path("tmp")) + "; export TMPDIR; " + command;
    }

    TempDir m_dir;
};

TEST_F(StreamCliTest, InputsThatCannotBeReadTwice)
{
    const Bytes text = ReadFileBytes(m_dir.Path("text"));
    const Bytes encoded = ReadFileBytes(m_dir.Path("text.gol"));
    const struct
    {
        std::string program;
        std::string input;
        Bytes expected;
    } programs[] = {{kDecoder, m_dir.Path("text.gol"), text},
                    {kEncoder, m_dir.Path("text"), encoded}};
    // Opening a FIFO to write blocks until a reader opens it, so cat must run in the background;
    // the braces confine the & to cat, and the program starts without waiting for it.
    const std::string ways[] = {"cat {IN} | PROGRAM /dev/stdin {OUT}",
                                "mkfifo {FIFO} && { cat {IN} > {FIFO} & } && PROGRAM {FIFO} {OUT}"};
    for (const auto& program : programs)
    {
        for (std::string way : ways)
        {
            way.replace(way.find("PROGRAM"), 7, program.program);
            // mkfifo fails on a name that exists, and an output left by the previous round could
            // pass for this one's.
            unlink(m_dir.Path("fifo").c_str());
            unlink(m_dir.Path("out").c_str());
            const ProcessResult result = RunShell(Fill(way, program.input));
            EXPECT_EQ(result.exitCode, 0) << way;
            EXPECT_EQ(result.out, "") << way;
            EXPECT_EQ(result.err, "") << way;
            EXPECT_TRUE(ReadFileBytes(m_dir.Path("out")) == program.expected) << way;
            EXPECT_TRUE(Entries(m_dir.Path("tmp")).empty()) << "a temporary file was left";
        }
    }
}

TEST_F(StreamCliTest, DevicesAndProcFiles)
{
    const Bytes version = ReadNeededFile("/proc/version");
    const struct
    {
        std::string program;
        std::string input;
        // /dev/zero reads as a header with count 0 and a table of one entry, so there is nothing
        // to decode although the input never ends. Empty input encodes to six zero header bytes
        // and one table entry, as the table size is stored less one.
        Bytes expected;
    } cases[] = {// An endless input of zeros announces no symbols.
                 {kDecoder, "/dev/zero", Bytes()},
                 {kEncoder, "/dev/null", Bytes{0, 0, 0, 0, 0, 0, 0}}};
    for (const auto& c : cases)
    {
        const ProcessResult result = RunProcess({c.program, c.input, m_dir.Path("out")});
        EXPECT_EQ(result.exitCode, 0) << c.input;
        EXPECT_EQ(result.err, "") << c.input;
        EXPECT_EQ(ReadFileBytes(m_dir.Path("out")), c.expected) << c.input;
    }

    // A /proc file reports no size and is read to its end, without a word.
    const ProcessResult encoded = RunProcess({kEncoder, "/proc/version", m_dir.Path("v.gol")});
    EXPECT_EQ(encoded.exitCode, 0);
    EXPECT_EQ(encoded.err, "");
    ASSERT_EQ(RunProcess({kDecoder, m_dir.Path("v.gol"), m_dir.Path("v")}).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(m_dir.Path("v")), version);
}

TEST_F(StreamCliTest, TemporaryCopyThatCannotBeMade)
{
    // Existing content shows whether the output was touched: a run that truncated it before its
    // temporary copy was ready would lose these four bytes.
    WriteFileBytes(m_dir.Path("out"), Bytes{'k', 'e', 'e', 'p'});
    const ProcessResult result =
        RunShell("cat " + Quoted(m_dir.Path("text")) + " | TMPDIR=" + Quoted(m_dir.Path("none")) +
                 " " + kEncoder + " /dev/stdin " + Quoted(m_dir.Path("out")));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "Error: could not write a temporary copy of the input\n");
    EXPECT_EQ(ReadFileBytes(m_dir.Path("out")), (Bytes{'k', 'e', 'e', 'p'}));
}

TEST_F(StreamCliTest, OutputThatIsStandardOutput)
{
    const Bytes encoded = ReadFileBytes(m_dir.Path("text.gol"));
    const Bytes abc{'A', 'B', 'C'};
    // Four bytes from printf, then the three decoded: truncating the file when /dev/stdout is
    // opened would lose the first four.
    Bytes kept{'k', 'e', 'e', 'p'};
    kept.insert(kept.end(), abc.begin(), abc.end());
    const struct
    {
        std::string command;
        int exitCode;
        std::string err;
        Bytes file; // F afterwards
    } cases[] = {
        // The message goes to standard error, not over the data.
        {kDecoder + " {IN} /dev/stdout > {F}", 1, kTruncated, Bytes{0x22}},
        // The pipeline's status is cat's.
        {kDecoder + " {IN} /dev/stdout | cat > {F}", 0, kTruncated, Bytes{0x22}},
        // Standard output's own file, however it is named.
        {kDecoder + " {IN} {F} > {F}", 1, kTruncated, Bytes{0x22}},
        // Appending, as the shell was asked.
        {"printf keep > {F}; " + kDecoder + " " + Quoted(m_dir.Path("sample.gol")) +
             " /dev/stdout >> {F}",
         0, "", kept},
        {kEncoder + " " + Quoted(m_dir.Path("text")) + " /dev/stdout > {F}", 0, "", encoded},
    };
    // Where a case uses {IN}, it is the truncated file. Its stream byte 3F is 00111111: the bits 0
    // 01 give quotient 0 and remainder 1, so table entry 1, which is 22; then the ones run into
    // the end of the file.
    for (const auto& c : cases)
    {
        const ProcessResult result = RunShell(Fill(c.command, m_dir.Path("truncated.gol")));
        EXPECT_EQ(result.exitCode, c.exitCode) << c.command;
        EXPECT_EQ(result.out, "") << c.command;
        EXPECT_EQ(result.err, c.err) << c.command;
        EXPECT_TRUE(ReadFileBytes(m_dir.Path("f")) == c.file) << c.command;
    }
}

TEST_F(StreamCliTest, StandardErrorReadsLikeAUnixTool)
{
    mkdir(m_dir.Path("dir").c_str(), 0755);
    const std::string sample = m_dir.Path("sample.gol");
    const std::string missing = m_dir.Path("caf\xC3\xA9/out");
    // The escape byte is expected back as the four characters \x1B, so that printing the name does
    // not change the terminal's colour, while the UTF-8 letter in the name above comes out as it
    // is.
    const std::string escape = m_dir.Path("\x1B[31m/out");
    const struct
    {
        std::vector<std::string> argv;
        std::string out;
        std::string err;
    } cases[] = {
        {{kDecoder, sample, m_dir.Path("dir")},
         "Could not read files\n",
         "golomb-decode: can't open file '" + m_dir.Path("dir") + "' (error 21: Is a directory)\n"},
        {{kDecoder, sample, missing},
         "Could not read files\n",
         "golomb-decode: can't open file '" + missing + "' (error 2: No such file or directory)\n"},
        {{kDecoder, sample, escape},
         "Could not read files\n",
         "golomb-decode: can't open file '" + m_dir.Path("\\x1B[31m/out") +
             "' (error 2: No such file or directory)\n"},
        {{kEncoder, m_dir.Path("text"), m_dir.Path("out"), "c.txt"},
         "",
         "golomb-encode: ignoring 1 further argument: c.txt\n"},
        {{kDecoder, sample, m_dir.Path("out"), "a", "b\x07"},
         "",
         "golomb-decode: ignoring 2 further arguments: a b\\x07\n"},
    };
    for (const auto& c : cases)
    {
        const ProcessResult result = RunProcess(c.argv);
        EXPECT_EQ(result.out, c.out) << c.argv[2];
        EXPECT_EQ(result.err, c.err) << c.argv[2];
    }
}

TEST_F(StreamCliTest, InterruptionLeavesNoHalfFile)
{
    const std::string fifo = m_dir.Path("fifo");
    const std::string out = m_dir.Path("out");
    const std::string standard = m_dir.Path("standard");
    const struct
    {
        std::string program;
        std::string input;
        std::string output;
        int signal;
    } cases[] = {
        {kDecoder, m_dir.Path("text.gol"), out, SIGINT},
        {kDecoder, m_dir.Path("text.gol"), out, SIGTERM},
        {kDecoder, m_dir.Path("text.gol"), out, SIGHUP},
        // Standard output's file is the shell's, not the run's.
        {kDecoder, m_dir.Path("text.gol"), "/dev/stdout", SIGTERM},
        // The encoder opens no output before its first pass ends.
        {kEncoder, m_dir.Path("text"), out, SIGINT},
    };
    for (const auto& c : cases)
    {
        // The old output must be gone before the start, or the wait below would take the previous
        // round's file for this run's.
        unlink(fifo.c_str());
        unlink(out.c_str());
        unlink(standard.c_str());
        StalledFifo stalled(fifo, ReadFileBytes(c.input));
        const pid_t pid = Start({c.program, fifo, c.output}, m_dir.Path("tmp"), standard);
        const bool started = WaitFor(
            [&] {
                // The signal has to arrive in mid-run. The encoder is caught once it holds an
                // unnamed file, the decoder once its output exists; for /dev/stdout the condition
                // is true at once, hence the pause that follows.
                return c.program == kEncoder ? HoldsUnnamedFile(pid)
                                             : FileExists(out) || c.output != out;
            });
        // Standard output's file exists from the start; give the run a
        // moment to open its name.
        if (c.output != out)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(pid, c.signal);
        int status = 0;
        // Reaped before the first ASSERT, which returns from the test when it fails and would
        // leave the child unwaited for.
        waitpid(pid, &status, 0);
        ASSERT_TRUE(started) << c.program;
        // Death by the signal itself, not an exit with a status, is what tells a calling shell
        // that the run was interrupted.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.signal;
        EXPECT_FALSE(FileExists(out)) << c.signal;
        EXPECT_TRUE(FileExists(standard));
        EXPECT_TRUE(Entries(m_dir.Path("tmp")).empty()) << "a temporary file was left";
    }
}

// A closed standard stream is never given to a file the run opens: with
// descriptor 1 closed, /dev/stdout must not lead to the input.
TEST_F(StreamCliTest, ClosedStandardStreamsAreNeverTaken)
{
    const std::string failed = "Error: could not write the output file\n";
    const struct
    {
        // Opening a file takes the lowest free descriptor. With 1 closed, the input could become
        // descriptor 1 and /dev/stdout would then name it, so the run would write over its own
        // input; the comparisons of both files below would show that.
        std::string command;
        int exitCode;
        std::string err; // its last line
    } cases[] = {
        {kEncoder + " {IN} /dev/stdout >&-", 1, failed},
        {kDecoder + " {IN}.gol /dev/stdout >&-", 1, failed},
        {kDecoder + " {IN}.gol {OUT} <&-", 0, ""},
    };
    const Bytes text = ReadFileBytes(m_dir.Path("text"));
    const Bytes packed = ReadFileBytes(m_dir.Path("text.gol"));
    for (const auto& c : cases)
    {
        const ProcessResult result = RunShell(Fill(c.command, m_dir.Path("text")));
        EXPECT_EQ(result.exitCode, c.exitCode) << c.command;
        // The text ends in a newline, so the search starts one before it: for "a\nb\n", size 4, it
        // starts at 2, finds 1 and yields "b\n". On empty text size() - 2 wraps round to a huge
        // position, nothing is found and the empty text itself is compared.
        const size_t last = result.err.rfind('\n', result.err.size() - 2);
        EXPECT_EQ(result.err.substr(last == std::string::npos ? 0 : last + 1), c.err) << c.command;
        EXPECT_TRUE(ReadFileBytes(m_dir.Path("text")) == text) << c.command;
        EXPECT_TRUE(ReadFileBytes(m_dir.Path("text.gol")) == packed) << c.command;
    }
    // Only the third case writes {OUT}, so this checks the decoder's result with standard input
    // closed.
    EXPECT_TRUE(ReadFileBytes(m_dir.Path("out")) == text);
}

// When the output name is a symbolic link, an interrupted run removes the
// file it truncated, the link's target, and leaves the link.
TEST_F(StreamCliTest, InterruptionKeepsAnOutputLink)
{
    const std::string fifo = m_dir.Path("fifo");
    const std::string target = m_dir.Path("target");
    const std::string link = m_dir.Path("link");
    // The link dangles until the decoder opens its output through it, so the target's appearance
    // tells that the output is open.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    StalledFifo stalled(fifo, ReadFileBytes(m_dir.Path("text.gol")));
    const pid_t pid = Start({kDecoder, fifo, link}, m_dir.Path("tmp"), "/dev/null");
    const bool started = WaitFor([&] { return FileExists(target); });
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(started);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    struct stat info;
    // lstat looks at the link itself; stat would follow it to the removed target and fail.
    EXPECT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_FALSE(FileExists(target));
}

// The front end on a run whose input changed under it: the output's header
// would not describe its stream, so the output goes.
TEST_F(StreamCliTest, OutputOfAChangedInputIsRemoved)
{
    const Tool changing = {
        "changing", false,
        [](wxInputStream&, golomb::Source&, OutputFile& output, const golomb::Options&)
        {
            // Something has to be written first, so that there is a file for the front end to
            // remove.
            wxOutputStream* const stream = output.Open();
            if (stream)
                stream->PutC('x');
            return golomb::Status::InputChanged;
        }};
    std::string input = m_dir.Path("text");
    std::string output = m_dir.Path("out");
    char* argv[] = {&input[0], &input[0], &output[0]};
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunTool(changing, 3, argv), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: the input file changed while it was being read\n");
    EXPECT_FALSE(FileExists(output));
}
} // namespace
