// The rules on what the programs read, write and remove, in cases that need
// more than a shell command: a run paused between two steps while the files
// change, other users, a disk that fills, a file system without unnamed
// files.
#include "golomb/golomb.h"
#include "tests/process_runner.h"
#include "tests/sanitized.h"
#include "tests/scratch_mount.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iostream>

namespace
{
const std::string kGolomb = GOLOMB_PATH;
const std::string kEncoder = GOLOMB_ENCODE_PATH;
const std::string kDecoder = GOLOMB_DECODE_PATH;
const std::string kSource = GOLOMB_SOURCE_DIR;

Bytes Poem()
{
    return ReadNeededFile(kSource + "/examples/poem.txt");
}

// A text of `size` bytes or a little more: many blocks, so that a run
// takes a while and its threads all take part.
Bytes Text(size_t size)
{
    const Bytes poem = Poem();
    Bytes text;
    while (text.size() < size)
        text.insert(text.end(), poem.begin(), poem.end());
    return text;
}

bool HiddenNameIn(const std::string& directory)
{
    for (const std::string& name : Entries(directory))
        if (name[0] == '.')
            return true;
    return false;
}

// -r walks a tree by the descriptors of its directories: a directory
// renamed and replaced by a symbolic link while the walk is inside it
// leads nowhere outside the tree, and --rm removes only files that were
// read. The run is paused after its first file, inside d/sub.
TEST(FileSafetyCliTest, TreeWalkNeverLeavesItsTree)
{
    TempDir dir;
    mkdir(dir.Path("d").c_str(), 0755);
    mkdir(dir.Path("d/sub").c_str(), 0755);
    mkdir(dir.Path("target").c_str(), 0755);
    const Bytes poem = Poem();
    for (const char* const name : {"d/sub/a1", "d/sub/b", "target/b"})
        WriteFileBytes(dir.Path(name), poem);
    const ProcessResult result = RunPausedAtFirstMessage(
        {kGolomb, "-v", "-T1", "-r", "--rm", dir.Path("d")},
        [&] { return FileExists(dir.Path("d/sub/a1.gol")); },
        [&]
        {
            ASSERT_EQ(rename(dir.Path("d/sub").c_str(), dir.Path("d/moved").c_str()), 0);
            ASSERT_EQ(symlink(dir.Path("target").c_str(), dir.Path("d/sub").c_str()), 0);
        });
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(ReadFileBytes(dir.Path("target/b")) == poem);
    EXPECT_EQ(Entries(dir.Path("target")), std::vector<std::string>{"b"});
    EXPECT_FALSE(FileExists(dir.Path("d/moved/a1")));
    EXPECT_FALSE(FileExists(dir.Path("d/moved/b")));
    EXPECT_TRUE(FileExists(dir.Path("d/moved/a1.gol")));
    EXPECT_TRUE(FileExists(dir.Path("d/moved/b.gol")));
}

// --rm on an input removed by someone else meanwhile says so with the
// system's reason; nothing else is removed. Paused after the output is
// in place, just before the removal.
TEST(FileSafetyCliTest, VanishedInputIsToldTruly)
{
    TempDir dir;
    WriteFileBytes(dir.Path("a"), Poem());
    const ProcessResult result = RunPausedAtFirstMessage(
        {kGolomb, "-v", "--rm", dir.Path("a")}, [&] { return FileExists(dir.Path("a.gol")); },
        [&] { ASSERT_EQ(unlink(dir.Path("a").c_str()), 0); });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("golomb: " + dir.Path("a") + ": No such file or directory\n"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(FileExists(dir.Path("a.gol")));
}

// The output takes the input's group where the caller may give it, on its
// own when the owner cannot be given; where it cannot, group and others
// keep only what both had. Needs root, to own the inputs as another user
// and to run as one.
TEST(FileSafetyCliTest, GroupIsKeptOrAccessNarrowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    const uid_t kCaller = 61234;
    const gid_t kShared = 61235;
    const struct
    {
        mode_t inputMode;
        std::string groups; // the caller's groups besides its own
        gid_t outputGroup;
        mode_t outputMode;
    } cases[] = {
        {0640, "61235", kShared, 0640},
        {0664, "61235", kShared, 0664},
        {0604, "61236", kCaller, 0600},
        {0644, "61236", kCaller, 0644},
    };
    for (const auto& c : cases)
    {
        TempDir dir;
        chmod(dir.Root().c_str(), 0777);
        WriteFileBytes(dir.Path("in"), Poem());
        ASSERT_EQ(chown(dir.Path("in").c_str(), 0, kShared), 0);
        ASSERT_EQ(chmod(dir.Path("in").c_str(), c.inputMode), 0);
        const ProcessResult result =
            RunProcess({"/usr/bin/setpriv", "--reuid=61234", "--regid=61234",
                        "--groups=" + c.groups, kGolomb, dir.Path("in")});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        struct stat info;
        ASSERT_EQ(stat(dir.Path("in.gol").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kCaller);
        EXPECT_EQ(info.st_gid, c.outputGroup) << std::oct << c.inputMode;
        EXPECT_EQ(info.st_mode & 07777, c.outputMode) << std::oct << c.inputMode;
    }
}

// A disk that fills: golomb names the output and the reason and leaves
// nothing; the classic pair gives the reason on standard error and its
// line on standard output. Needs root, to mount a small tmpfs.
TEST(FileSafetyCliTest, FullDiskGivesTheReason)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to mount a tmpfs";
    TempDir dir;
    const ScratchMount disk = ScratchMount::Tmpfs(dir.Path("disk"), 64);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    WriteFileBytes(dir.Path("text"), Text(1 << 20));
    const ProcessResult golomb =
        RunProcess({kGolomb, "-o", dir.Path("disk/t.gol"), dir.Path("text")});
    EXPECT_EQ(golomb.exitCode, 1);
    EXPECT_EQ(golomb.err, "golomb: " + dir.Path("disk/t.gol") + ": No space left on device\n");
    EXPECT_TRUE(Entries(dir.Path("disk")).empty());
    ASSERT_EQ(RunProcess({kGolomb, "-k", dir.Path("text")}).exitCode, 0);
    const struct
    {
        std::string program;
        std::string input;
    } classic[] = {{kEncoder, dir.Path("text")}, {kDecoder, dir.Path("text.gol")}};
    for (const auto& c : classic)
    {
        if (c.program.empty())
        {
            std::cout << "not run here: the classic pair on a full disk: it is not built "
                         "(-DGOLOMB_CLASSIC=OFF)\n";
            continue;
        }
        const ProcessResult result = RunProcess({c.program, c.input, dir.Path("disk/out")});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "Error: could not write the output file\n") << c.program;
        EXPECT_NE(result.err.find("No space left on device"), std::string::npos)
            << c.program << ": " << result.err;
        unlink(dir.Path("disk/out").c_str());
    }
}

// On a file system without unnamed files (a FUSE mount) the output is
// made under a hidden name: every signal that can be caught, and a write
// past the file size limit, remove it. Needs root and FUSE.
TEST(FileSafetyCliTest, HiddenNameNeverOutlivesACatchableEnd)
{
    TempDir dir;
    mkdir(dir.Path("real").c_str(), 0755);
    const ScratchMount fuse = ScratchMount::Fuse(dir.Path("real"), dir.Path("fuse"));
    if (!fuse.Mounted())
        GTEST_SKIP() << fuse.Why();
    const std::string out = dir.Path("fuse/out.gol");
    const Bytes text = Text(4 << 20);
    const std::string fifo = dir.Path("fifo");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                             SIGXCPU, SIGVTALRM, SIGPROF})
    {
        unlink(fifo.c_str());
        StalledFifo stalled(fifo, text);
        const int pid = Start({kGolomb, "-f", "-o", out, fifo}, dir.Root(), "/dev/null");
        const bool started = WaitFor([&] { return HiddenNameIn(dir.Path("real")); });
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(started) << signal;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_TRUE(Entries(dir.Path("real")).empty()) << "left after signal " << signal;
    }
    WriteFileBytes(dir.Path("text"), text);
    const ProcessResult limited = RunShell("ulimit -f 100; " + kGolomb + " -o " + Quoted(out) +
                                           " " + Quoted(dir.Path("text")));
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_EQ(limited.err, "golomb: " + out + ": File too large\n");
    EXPECT_TRUE(Entries(dir.Path("real")).empty());
    // -f replaces an existing file there in one rename.
    WriteFileBytes(out, Bytes{'o', 'l', 'd'});
    ASSERT_EQ(RunProcess({kGolomb, "-f", "-o", out, dir.Path("text")}).exitCode, 0);
    EXPECT_EQ(Entries(dir.Path("real")), std::vector<std::string>{"out.gol"});
    Bytes restored;
    const Bytes packed = ReadFileBytes(out);
    ASSERT_EQ(golomb::Decode(packed.data(), packed.size(), restored), golomb::Status::Complete);
    EXPECT_TRUE(restored == text);
}

// -T far above the cores runs only as many threads as help, and memory
// stays small.
TEST(FileSafetyCliTest, ManyThreadsAskedKeepMemoryBounded)
{
    if (GOLOMB_TEST_SANITIZED)
        GTEST_SKIP() << "peak memory under a sanitizer is mostly the sanitizer's";
    TempDir dir;
    // A child starts as a copy of this process, and the pages this process
    // holds count toward the child's peak: the text is written a poem at a
    // time, so that no heap of its size stays behind here.
    {
        const Bytes poem = Poem();
        std::ofstream text(dir.Path("text"), std::ios::binary);
        for (size_t written = 0; written < (64u << 20); written += poem.size())
            text.write(reinterpret_cast<const char*>(poem.data()), std::streamsize(poem.size()));
        ASSERT_TRUE(text.flush()) << "writing the text";
    }
    for (const std::string mode : {"-k", "-t"})
    {
        const std::string input = mode == std::string("-k") ? "text" : "text.gol";
        const ProcessResult result = RunProcess({kGolomb, "-T1024", mode, dir.Path(input)});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_LT(result.peakKib, 32 * 1024) << mode;
    }
}
} // namespace
