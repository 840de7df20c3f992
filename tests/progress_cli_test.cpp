#include "tests/process_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const std::string kDecoder = GOLOMB_DECODE_PATH;
const std::string kEncoder = GOLOMB_ENCODE_PATH;

// Makes a run slow without making it big: the output is a FIFO whose reader
// only opens it after a pause, so opening the output blocks that long.
class SlowOutput
{
public:
    explicit SlowOutput(const std::string& path) : m_path(path)
    {
        mkfifo(path.c_str(), 0600);
        m_reader = fork();
        if (m_reader == 0)
        {
            // Long enough that a slow start under a loaded machine still
            // leaves the run waiting here for over a second.
            usleep(2500 * 1000);
            const int fd = open(path.c_str(), O_RDONLY);
            char buffer[65536];
            while (read(fd, buffer, sizeof buffer) > 0)
            {
            }
            _exit(0);
        }
    }
    ~SlowOutput() { waitpid(m_reader, nullptr, 0); }

private:
    std::string m_path;
    pid_t m_reader;
};

// Runs a shell command line on a pseudo-terminal and returns what it showed.
std::string OnTerminal(const std::string& command)
{
    return RunProcess({"/usr/bin/script", "-qec", command, "/dev/null"}).out;
}

class ProgressTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A few MiB, so that the run passes several blocks.
        Bytes data(6 << 20);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = std::uint8_t((i * 7 + i / 1000) % 61);
        WriteFileBytes(m_dir.Path("data"), data);
        ASSERT_EQ(RunProcess({kEncoder, m_dir.Path("data"), m_dir.Path("data.gol")}).exitCode, 0);
    }
    TempDir m_dir;
};

TEST_F(ProgressTest, SlowRunOnATerminalShowsAndClearsTheLine)
{
    const struct
    {
        std::string program;
        std::string input;
    } runs[] = {{kDecoder, m_dir.Path("data.gol")}, {kEncoder, m_dir.Path("data")}};
    for (const auto& run : runs)
    {
        const std::string fifo = m_dir.Path("fifo");
        unlink(fifo.c_str());
        SlowOutput slow(fifo);
        const std::string shown = OnTerminal(run.program + " " + run.input + " " + fifo);
        EXPECT_NE(shown.find(run.input + ": "), std::string::npos) << shown;
        EXPECT_NE(shown.find("%"), std::string::npos) << shown;
        EXPECT_NE(shown.find("MiB/s"), std::string::npos) << shown;
        const std::string clear = "\r\033[K";
        ASSERT_GE(shown.size(), clear.size());
        EXPECT_EQ(shown.substr(shown.size() - clear.size()), clear) << "line left standing";
    }
}

TEST_F(ProgressTest, NothingWhenStandardErrorIsNotATerminal)
{
    const std::string fifo = m_dir.Path("fifo");
    SlowOutput slow(fifo);
    const std::string errors = m_dir.Path("errors");
    const std::string shown =
        OnTerminal(kDecoder + " " + m_dir.Path("data.gol") + " " + fifo + " 2>" + errors);
    EXPECT_EQ(shown, "");
    EXPECT_TRUE(ReadFileBytes(errors).empty());
}
} // namespace
