#include "golomb/golomb.h"
#include "tests/process_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <regex>

namespace
{
const std::string kGolomb = GOLOMB_PATH;
const std::string kSource = GOLOMB_SOURCE_DIR;
const char* const kAbsent = "(absent)";

// One run of `golomb` in a fresh directory holding poem.txt, its compressed
// form poem.gol, cut.gol (poem.gol cut short) and the directory dir/. In the
// shell command, G is the program.
struct CliCase
{
    std::string command;
    int exitCode;
    std::string err; // a regular expression for all of standard error
    // Files afterwards: name to content, one of the names poem.txt, poem.gol,
    // twice.gol (poem.gol twice over) or partial (the complete symbols of
    // cut.gol), literal text, or kAbsent.
    std::map<std::string, std::string> files;
    std::string out = ""; // a regular expression for standard output
};

class GolombCliTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_poem = ReadNeededFile(kSource + "/examples/poem.txt");
        m_packed = ReadNeededFile(kSource + "/examples/poem.txt.gol");
        const Bytes cut(m_packed.begin(), m_packed.begin() + 100);
        ASSERT_EQ(golomb::Decode(cut.data(), cut.size(), m_partial), golomb::Status::Truncated);
        ASSERT_FALSE(m_partial.empty());
        m_cut = cut;
    }

    void Populate(const TempDir& dir)
    {
        WriteFileBytes(dir.Path("poem.txt"), m_poem);
        WriteFileBytes(dir.Path("poem.gol"), m_packed);
        WriteFileBytes(dir.Path("cut.gol"), m_cut);
        mkdir(dir.Path("dir").c_str(), 0755);
    }

    Bytes Expected(const std::string& content)
    {
        if (content == "poem.txt")
            return m_poem;
        if (content == "poem.gol")
            return m_packed;
        if (content == "twice.gol")
        {
            Bytes twice = m_packed;
            twice.insert(twice.end(), m_packed.begin(), m_packed.end());
            return twice;
        }
        if (content == "partial")
            return m_partial;
        return Bytes(content.begin(), content.end());
    }

    Bytes m_poem;
    Bytes m_packed;
    Bytes m_cut;
    Bytes m_partial;
};

TEST_F(GolombCliTest, Cases)
{
    const std::string truncated = "golomb: cut.gol: the input file is truncated\n";
    const CliCase cases[] = {
        // Compressing, in place and elsewhere.
        {"G poem.txt", 0, "", {{"poem.txt.gol", "poem.gol"}, {"poem.txt", "poem.txt"}}},
        {"G -k poem.txt", 0, "", {{"poem.txt.gol", "poem.gol"}}},
        {"G --rm poem.txt", 0, "", {{"poem.txt.gol", "poem.gol"}, {"poem.txt", kAbsent}}},
        {"G -v poem.txt", 0, "poem.txt: 38.1% -- created poem.txt.gol\n", {}},
        {"G -c poem.txt > out", 0, "", {{"out", "poem.gol"}, {"poem.txt.gol", kAbsent}}},
        {"G < poem.txt > out", 0, "", {{"out", "poem.gol"}}},
        {"cat poem.txt | G - > out", 0, "", {{"out", "poem.gol"}}},
        {"G -o named poem.txt", 0, "", {{"named", "poem.gol"}, {"poem.txt.gol", kAbsent}}},
        {"G -S .z poem.txt", 0, "", {{"poem.txt.z", "poem.gol"}}},
        {"G --suffix=.z -T1 poem.txt", 0, "", {{"poem.txt.z", "poem.gol"}}},
        {"cp poem.txt ./-odd && G -- -odd", 0, "", {{"-odd.gol", "poem.gol"}}},
        // An output name near the longest a directory takes.
        {"n=$(printf %0250d 0); cp poem.txt $n && G $n && cmp $n.gol poem.gol", 0, "", {}},
        {"G poem.gol", 2, "golomb: poem.gol: already has .gol suffix -- unchanged\n", {}},
        // Nothing is overwritten without -f, and never the input.
        {"printf old > poem.txt.gol; G poem.txt",
         1,
         "golomb: poem.txt.gol: already exists; not overwritten\n",
         {{"poem.txt.gol", "old"}}},
        {"printf old > poem.txt.gol; G -f poem.txt", 0, "", {{"poem.txt.gol", "poem.gol"}}},
        {"G -f -o poem.txt poem.txt",
         1,
         "golomb: poem.txt: input and output are the same file\n",
         {{"poem.txt", "poem.txt"}}},
        // Restoring and testing.
        {"G -d poem.gol", 0, "", {{"poem", "poem.txt"}, {"poem.gol", "poem.gol"}}},
        {"G -dv --rm poem.gol", 0, "poem.gol: 38.1% -- created poem\n", {{"poem.gol", kAbsent}}},
        {"G -dc poem.gol > out", 0, "", {{"out", "poem.txt"}, {"poem", kAbsent}}},
        {"G -d < poem.gol > out", 0, "", {{"out", "poem.txt"}}},
        {"G -d poem.txt", 2, "golomb: poem.txt: unknown suffix -- ignored\n", {}},
        // A device or a FIFO named as the output is written into, never
        // replaced, and keeps no copy: the input stays.
        {"G -d -o /dev/null poem.gol", 0, "", {{"poem", kAbsent}}},
        {"G -d --rm -o /dev/null poem.gol", 0, "", {{"poem.gol", "poem.gol"}}},
        {"mkfifo ff; timeout 10 cat ff > got & timeout 10 G -d -f -o ff poem.gol; s=$?; wait; test "
         "-p ff && "
         "exit $s",
         0,
         "",
         {{"got", "poem.txt"}}},
        {"mkfifo ff; timeout 10 cat ff > got & timeout 10 G -o ff poem.txt; s=$?; wait; test -p ff "
         "&& exit $s",
         0,
         "",
         {{"got", "poem.gol"}}},
        // -o naming standard output writes to it where it stands, appending
        // included.
        {"printf x > out && G -d -o /dev/stdout poem.gol >> out && printf x | cat - poem.txt | "
         "cmp - out",
         0,
         "",
         {}},
        {"G -o /dev/stdout poem.txt poem.txt > out",
         0,
         "",
         {{"out", "twice.gol"}, {"poem.txt.gol", kAbsent}}},
        // A failed write names the output and the system's reason.
        {"G -c poem.txt > /dev/full", 1, "golomb: \\(stdout\\): No space left on device\n", {}},
        {"G -d -o /dev/full poem.gol", 1, "golomb: /dev/full: No space left on device\n", {}},
        {"G -t poem.gol", 0, "", {{"poem", kAbsent}}},
        {"G -tv poem.gol", 0, "poem.gol: OK\n", {}},
        {"G -t cut.gol", 1, truncated, {{"cut", kAbsent}}},
        // Damaged files: no half-file, unless asked for; bytes after the
        // last symbol are reported, as gzip does.
        {"cat poem.gol poem.gol > twice.gol; G -d twice.gol",
         2,
         "golomb: twice.gol: trailing data ignored\n",
         {{"twice", "poem.txt"}}},
        {"cat poem.gol poem.gol > twice.gol; G -tq twice.gol", 2, "", {}},
        {"cat poem.gol poem.gol > twice.gol; G -d --rm twice.gol",
         2,
         "golomb: twice.gol: trailing data ignored -- not removed\n",
         {{"twice", "poem.txt"}, {"twice.gol", "twice.gol"}}},
        {"G -d cut.gol", 1, truncated, {{"cut", kAbsent}}},
        {"G -d --keep-partial cut.gol", 1, truncated, {{"cut", "partial"}}},
        {"G -dc cut.gol > out", 1, truncated, {{"out", "partial"}}},
        // A reader that stops early ends the run as it would end cat: by
        // SIGPIPE (status 141), quietly, whichever thread was writing.
        {"seq 300000 > big; ( G -c big; echo $? > status) | head -c 10 > /dev/null",
         0,
         "",
         {{"status", "141\n"}}},
        {"seq 300000 | G > big.gol; ( G -dc big.gol; echo $? > status) | head -c 10 > /dev/null",
         0,
         "",
         {{"status", "141\n"}}},
        // Many files: each on its own.
        {"G -d poem.gol missing.gol cut.gol",
         1,
         "golomb: missing.gol: No such file or directory\n" + truncated,
         {{"poem", "poem.txt"}, {"cut", kAbsent}}},
        {"G dir poem.txt",
         2,
         "golomb: dir: is a directory -- ignored\n",
         {{"poem.txt.gol", "poem.gol"}}},
        {"G -q dir poem.txt", 2, "", {{"poem.txt.gol", "poem.gol"}}},
        {"G -o x poem.txt poem.gol", 1, "golomb: -o names the output of one input only\n", {}},
        // Listing.
        {"G -l poem.gol",
         0,
         "",
         {},
         " +divisor +table +symbols +compressed +ratio +name\n +4 +31 +494 +306 +38.1%  "
         "poem.gol\n"},
        {"G -l < poem.gol", 0, "", {}, ".*\n +4 +31 +494 +306 +38.1%  \\(stdin\\)\n"},
        {"G -l poem.gol poem.gol", 0, "", {}, "(.*\n){3} +988 +612 +38.1%  total\n"},
        {"G -l < dir",
         1,
         "golomb: \\(stdin\\): could not read the input file\n"
         "golomb: can't read from file descriptor 0 \\(error [0-9]+: Is a directory\\)\n",
         {}},
        {"G -l poem.txt", 0, "", {}, ".*\n.*poem.txt\n"},
        {"head -c 3 poem.gol > short.gol; G -l short.gol",
         1,
         "golomb: short.gol: the input file is truncated\n",
         {}},
        // The command line itself.
        {"G -h", 0, "", {}, "Usage: golomb \\[OPTION\\]... \\[FILE\\]...\n(.*\n)*"},
        {"G --version", 0, "", {}, "golomb [0-9.]+\n"},
        {"G -x poem.txt",
         1,
         "golomb: invalid option -- 'x'\nTry 'golomb --help' for more information.\n",
         {{"poem.txt.gol", kAbsent}}},
        {"G --frobnicate",
         1,
         "golomb: unrecognized option '--frobnicate'\nTry 'golomb --help' for more information.\n",
         {}},
        {"G -T",
         1,
         "golomb: option requires an argument -- 'T'\nTry 'golomb --help' for more information.\n",
         {}},
        {"G -o '' poem.txt",
         1,
         "golomb: invalid output file name ''\nTry 'golomb --help' for more information.\n",
         {{"poem.txt.gol", kAbsent}}},
        {"G -T many poem.txt",
         1,
         "golomb: invalid number of threads 'many'\nTry 'golomb --help' for more information.\n",
         {}},
    };
    for (const CliCase& c : cases)
    {
        TempDir dir;
        Populate(dir);
        std::string command = c.command;
        for (size_t at = 0; (at = command.find("G ", at)) != std::string::npos;
             at += kGolomb.size())
        {
            if (at == 0 || command[at - 1] == ' ' || command[at - 1] == ';')
                command.replace(at, 1, kGolomb);
            else
                ++at;
        }
        const ProcessResult result = RunShell("cd " + Quoted(dir.Root()) + " && " + command);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.command << "\n" << result.err;
        EXPECT_TRUE(std::regex_match(result.err, std::regex(c.err))) << c.command << "\n"
                                                                     << result.err;
        EXPECT_TRUE(std::regex_match(result.out, std::regex(c.out))) << c.command << "\n"
                                                                     << result.out;
        for (const auto& file : c.files)
        {
            if (file.second == kAbsent)
                EXPECT_FALSE(FileExists(dir.Path(file.first))) << c.command << ": " << file.first;
            else
                EXPECT_TRUE(ReadFileBytes(dir.Path(file.first)) == Expected(file.second))
                    << c.command << ": " << file.first;
        }
        // No temporary file stays behind, whatever happened.
        for (const std::string& name : Entries(dir.Root()))
            EXPECT_NE(name[0], '.') << c.command << " left " << name;
    }
}

TEST_F(GolombCliTest, ModeAndTimesAreCopied)
{
    TempDir dir;
    Populate(dir);
    const std::string poem = dir.Path("poem.txt");
    chmod(poem.c_str(), 0604);
    const struct timespec times[2] = {{1500000000, 0}, {1600000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, poem.c_str(), times, 0), 0);
    ASSERT_EQ(RunProcess({kGolomb, poem}).exitCode, 0);
    ASSERT_EQ(RunProcess({kGolomb, "-d", "-o", dir.Path("back"), poem + ".gol"}).exitCode, 0);
    for (const std::string& name : {poem + ".gol", dir.Path("back")})
    {
        struct stat info;
        ASSERT_EQ(stat(name.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0604u) << name;
        EXPECT_EQ(info.st_mtim.tv_sec, 1600000000) << name;
        EXPECT_EQ(info.st_mtim.tv_nsec, 123456789) << name;
    }
}

// A set-user or set-group bit may pass to an output only together with the
// input's owner and group: as root the output gets them; a caller who may
// not give them loses the bits. Needs root, to own the inputs as another
// user and to run as one.
TEST_F(GolombCliTest, SetIdBitsStayWithTheirOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    const uid_t kNobody = 65534;
    const struct
    {
        gid_t inputGroup;
        bool asNobody;
        mode_t outputMode;
        gid_t outputGroup;
    } cases[] = {{kNobody, false, 06755, kNobody}, {0, true, 0755, kNobody}};
    for (const auto& c : cases)
    {
        TempDir dir;
        Populate(dir);
        chmod(dir.Root().c_str(), 0777);
        const std::string poem = dir.Path("poem.txt");
        ASSERT_EQ(chown(poem.c_str(), kNobody, c.inputGroup), 0);
        ASSERT_EQ(chmod(poem.c_str(), 06755), 0);
        std::vector<std::string> command = {kGolomb, poem};
        if (c.asNobody)
            command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                             "--clear-groups"});
        ASSERT_EQ(RunProcess(command).exitCode, 0) << c.asNobody;
        struct stat info;
        ASSERT_EQ(stat((poem + ".gol").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.outputMode) << c.asNobody;
        EXPECT_EQ(info.st_uid, kNobody) << c.asNobody;
        EXPECT_EQ(info.st_gid, c.outputGroup) << c.asNobody;
    }
}

// A block device holds data of its own: it is written into only with -f,
// like any existing file, and even then never replaced by a file. Needs the
// right to make device nodes.
TEST_F(GolombCliTest, BlockDeviceOutputNeedsForce)
{
    TempDir dir;
    Populate(dir);
    // A loop device number that no device answers to: a write fails.
    if (mknod(dir.Path("disk").c_str(), S_IFBLK | 0600, makedev(7, 255)) != 0)
        GTEST_SKIP() << "cannot make a device node";
    const ProcessResult refused =
        RunProcess({kGolomb, "-d", "-o", dir.Path("disk"), dir.Path("poem.gol")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "golomb: " + dir.Path("disk") + ": already exists; not overwritten\n");
    RunProcess({kGolomb, "-d", "-f", "-o", dir.Path("disk"), dir.Path("poem.gol")});
    struct stat info;
    ASSERT_EQ(lstat(dir.Path("disk").c_str(), &info), 0);
    EXPECT_TRUE(S_ISBLK(info.st_mode));
}

// A socket passes the checks made on a name (it exists and is no
// directory) and fails only when opened: the reason shown must be the
// system's own for that failure.
TEST_F(GolombCliTest, AnInputThatCannotBeOpenedIsReportedWithTheReason)
{
    TempDir dir;
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string path = dir.Path("sock.gol");
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{kGolomb, "-c", path},
                                                      {kGolomb, "-d", path},
                                                      {kGolomb, "-l", path}})
    {
        const ProcessResult result = RunProcess(arguments);
        EXPECT_EQ(result.exitCode, 1) << arguments[1];
        EXPECT_EQ(result.err, "golomb: " + path + ": No such device or address\n") << arguments[1];
    }
    close(listener);
}

TEST_F(GolombCliTest, CompressedDataNeverMeetsATerminal)
{
    TempDir dir;
    Populate(dir);
    // `script` gives the command a terminal for all three standard streams.
    const struct
    {
        std::string arguments;
        std::string refusal;
    } cases[] = {{"-c poem.txt", "compressed data not written to a terminal; use -f to force"},
                 {"-o /dev/tty poem.txt",
                  "/dev/tty: compressed data not written to a terminal; use -f to force"},
                 {"", "compressed data not written to a terminal; use -f to force"},
                 {"-d", "compressed data not read from a terminal; use -f to force"}};
    for (const auto& c : cases)
    {
        const ProcessResult shown = RunProcess(
            {"/usr/bin/script", "-qec",
             "cd " + Quoted(dir.Root()) + " && " + kGolomb + " " + c.arguments + "; echo status $?",
             "/dev/null"});
        EXPECT_NE(shown.out.find("golomb: " + c.refusal), std::string::npos) << shown.out;
        EXPECT_NE(shown.out.find("status 1"), std::string::npos) << shown.out;
    }
}

TEST_F(GolombCliTest, InterruptionLeavesNothingBehind)
{
    TempDir dir;
    Populate(dir);
    Bytes big;
    for (int i = 0; i < 4000; ++i)
        big.insert(big.end(), m_poem.begin(), m_poem.end());
    Bytes packed;
    ASSERT_EQ(golomb::Encode(big.data(), big.size(), packed), golomb::Status::Complete);
    const std::string fifo = dir.Path("fifo");
    const struct
    {
        std::vector<std::string> arguments;
        const Bytes& input;
    } cases[] = {{{"-d", "-o", dir.Path("out"), fifo}, packed},
                 {{"-o", dir.Path("out"), fifo}, big}};
    for (const auto& c : cases)
    {
        unlink(fifo.c_str());
        StalledFifo stalled(fifo, c.input);
        std::vector<std::string> argv = {kGolomb};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        mkdir(dir.Path("tmp").c_str(), 0700);
        const int pid = Start(argv, dir.Path("tmp"), "/dev/null");
        // The decoder has its temporary output open, the encoder its copy
        // of the input.
        const bool started = WaitFor(
            [&]
            {
                for (const std::string& name : Entries(dir.Root()))
                    if (name.compare(0, 5, ".out.") == 0)
                        return true;
                return HoldsUnnamedFile(pid);
            });
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(started);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        for (const std::string& name : Entries(dir.Root()))
            EXPECT_TRUE(name != "out" && name[0] != '.') << name << " left";
        EXPECT_TRUE(Entries(dir.Path("tmp")).empty());
    }
}
} // namespace
