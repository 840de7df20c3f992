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

#include <cstdio>
#include <iostream>
#include <map>
#include <regex>

namespace
{
const std::string kGolomb = GOLOMB_PATH;
const std::string kEncoder = GOLOMB_ENCODE_PATH;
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
    // twice.gol (poem.gol twice over), twice.txt (poem.txt twice over) or
    // partial (the complete symbols of cut.gol), literal text, or kAbsent.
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
        if (content == "twice.gol" || content == "twice.txt")
        {
            const Bytes& once = content == "twice.gol" ? m_packed : m_poem;
            Bytes twice = once;
            twice.insert(twice.end(), once.begin(), once.end());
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
        // -f replaces the name alone, in one step, and leaves no hidden name:
        // another link keeps the old file, a symbolic link's target stays,
        // and a directory is never replaced.
        {"printf old > poem.txt.gol; ln poem.txt.gol other; G -f poem.txt && ! ls -A | grep '^[.]'",
         0,
         "",
         {{"poem.txt.gol", "poem.gol"}, {"other", "old"}}},
        {"printf old > target; ln -s target poem.txt.gol; G -f poem.txt && test ! -L poem.txt.gol",
         0,
         "",
         {{"poem.txt.gol", "poem.gol"}, {"target", "old"}}},
        {"mkdir poem.txt.gol; G -f poem.txt; s=$?; test -d poem.txt.gol && ! ls -A | grep '^[.]' "
         "&& exit $s",
         1,
         "golomb: poem.txt.gol: Is a directory\n",
         {}},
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
        // Joined streams are all restored, tested and listed; bytes after
        // the last complete stream are reported, and none of their symbols
        // reach the output, whether it is a file or a pipe.
        {"cat poem.gol poem.gol > twice.gol; G -d twice.gol", 0, "", {{"twice", "twice.txt"}}},
        {"G -c poem.txt poem.txt > ab.gol; G -dc ab.gol > out", 0, "", {{"out", "twice.txt"}}},
        {"cat poem.gol poem.gol | G -dc > out", 0, "", {{"out", "twice.txt"}}},
        {"cat poem.gol poem.gol > twice.gol; G -t twice.gol", 0, "", {}},
        // Streams of many blocks, where the decoder reads far ahead of a
        // stream's end, from a file and from a pipe.
        {"seq 300000 > big; G -k big; cat big big > bb; cat big.gol big.gol > bb.gol; G -dc bb.gol "
         "| cmp - bb && cat bb.gol | G -dc | cmp - bb",
         0,
         "",
         {}},
        // The seven bytes of an empty input are a stream like any other.
        {"G -c < /dev/null > e.gol; cat poem.gol e.gol e.gol poem.gol > j.gol; G -d j.gol",
         0,
         "",
         {{"j", "twice.txt"}}},
        {"cat poem.gol cut.gol > tail.gol; G -d tail.gol",
         2,
         "golomb: tail.gol: trailing data ignored\n",
         {{"tail", "poem.txt"}}},
        {"cat poem.gol cut.gol | G -dc > out",
         2,
         "golomb: \\(stdin\\): trailing data ignored\n",
         {{"out", "poem.txt"}}},
        {"cat poem.gol cut.gol > tail.gol; G -tq tail.gol", 2, "", {}},
        {"cat poem.gol cut.gol > tail.gol; G -d --rm tail.gol; s=$?; test -f tail.gol && exit $s",
         2,
         "golomb: tail.gol: trailing data ignored -- not removed\n",
         {{"tail", "poem.txt"}}},
        // Zeros after a stream: one empty stream, then three bytes too few
        // for another.
        {"cp poem.gol z.gol; head -c 10 /dev/zero >> z.gol; G -d z.gol",
         2,
         "golomb: z.gol: trailing data ignored\n",
         {{"z", "poem.txt"}}},
        // A damaged file leaves no half-file, unless asked for.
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
         "streams +divisor +table +symbols +compressed +ratio +name\n +1 +4 +31 +494 +306 +38.1%  "
         "poem.gol\n"},
        {"G -l < poem.gol", 0, "", {}, ".*\n +1 +4 +31 +494 +306 +38.1%  \\(stdin\\)\n"},
        {"cat poem.gol poem.gol | G -l",
         0,
         "",
         {},
         ".*\n +2 +- +- +988 +612 +38.1%  \\(stdin\\)\n"},
        {"G -l poem.gol poem.gol", 0, "", {}, "(.*\n){3} +988 +612 +38.1%  total\n"},
        // One line says why, and no other.
        {"G -l < dir", 1, "golomb: \\(stdin\\): Is a directory\n", {}},
        {"G -l poem.txt", 1, "golomb: poem.txt: the input file is truncated\n", {}},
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
        // Levels are accepted, and change nothing; long options may be cut
        // short where that is unique.
        {"G -9 poem.txt", 0, "", {{"poem.txt.gol", "poem.gol"}}},
        {"G --best --fast -1dc poem.gol > out", 0, "", {{"out", "poem.txt"}}},
        {"G --decomp --std poem.gol > out", 0, "", {{"out", "poem.txt"}}},
        {"G --s poem.txt",
         1,
         "golomb: option '--s' is ambiguous; possibilities: '--stdout' '--suffix'\n"
         "Try 'golomb --help' for more information.\n",
         {{"poem.txt.gol", kAbsent}}},
        // Write errors on standard output are errors in every mode.
        {"G -l poem.gol > /dev/full", 1, "golomb: \\(stdout\\): No space left on device\n", {}},
        {"G --help > /dev/full", 1, "golomb: \\(stdout\\): No space left on device\n", {}},
        // A closed standard stream is never taken by a file the run opens:
        // using it fails.
        {"G --version >&-", 1, "golomb: \\(stdout\\): Bad file descriptor\n", {}},
        {"G -c poem.txt >&-", 1, "golomb: \\(stdout\\): Bad file descriptor\n", {}},
        {"G <&- > o.gol", 1, "golomb: \\(stdin\\): Bad file descriptor\n", {{"o.gol", ""}}},
        {"G -d <&- > out", 1, "golomb: \\(stdin\\): Bad file descriptor\n", {{"out", ""}}},
        // A standard input already partly read is compressed from there.
        {"printf 'AB\\nBA\\n' > p; { read -r x; G -c > p.gol; } < p; G -dc p.gol > back",
         0,
         "",
         {{"back", "BA\n"}}},
        // --rm removes only a regular file that has no other name, and
        // never what is not the run's own.
        {"ln -s poem.txt link; G --rm link; s=$?; test -L link && exit $s",
         2,
         "golomb: link: is a symbolic link -- not removed\n",
         {{"link.gol", "poem.gol"}}},
        {"ln -s poem.txt link; G -f --rm link",
         0,
         "",
         {{"link", kAbsent}, {"link.gol", "poem.gol"}, {"poem.txt", "poem.txt"}}},
        {"ln poem.txt hard; G --rm hard",
         2,
         "golomb: hard: has 1 other link -- not removed\n",
         {{"hard", "poem.txt"}, {"hard.gol", "poem.gol"}}},
        {"ln poem.txt hard; G -f --rm hard", 0, "", {{"hard", kAbsent}, {"poem.txt", "poem.txt"}}},
        {"mkfifo ff; cat poem.txt > ff & G -f --rm ff; s=$?; wait; test -p ff && exit $s",
         2,
         "golomb: ff: is not a regular file -- not removed\n",
         {{"ff.gol", "poem.gol"}}},
        // A device is read only when asked.
        {"G -c /dev/null", 2, "golomb: /dev/null: is a device -- ignored; use -f to read it\n", {}},
        {"G -dc /dev/zero",
         2,
         "golomb: /dev/zero: is a device -- ignored; use -f to read it\n",
         {}},
        {"G -f -c /dev/null > out", 0, "", {{"out", std::string(7, '\0')}}},
        // No overwrite without -f holds to the end of the run: a file that
        // takes the name meanwhile stays, and is replaced only with -f.
        {"mkfifo ff; (exec > ff; printf other > ff.gol; cat poem.txt) & G ff; s=$?; wait; exit $s",
         1,
         "golomb: ff.gol: already exists; not overwritten\n",
         {{"ff.gol", "other"}}},
        {"mkfifo ff.gol; (exec > ff.gol; printf other > ff; cat poem.gol) & G -d ff.gol; s=$?; "
         "wait; exit $s",
         1,
         "golomb: ff: already exists; not overwritten\n",
         {{"ff", "other"}}},
        {"mkfifo ff; (exec > ff; printf other > ff.gol; cat poem.txt) & G -f ff; s=$?; wait; exit "
         "$s",
         0,
         "",
         {{"ff.gol", "poem.gol"}}},
        // An output that cannot be made is found before the input is read.
        {"timeout 10 G -o nodir/x - < /dev/zero",
         1,
         "golomb: nodir/x: No such file or directory\n",
         {}},
        {"timeout 10 G -o $(printf %0300d 0) - < /dev/zero",
         1,
         "golomb: 0+: File name too long\n",
         {}},
        // A pipe copied aside says where the copy failed, and why.
        {"cat poem.txt | TMPDIR=/nonexistent G > out",
         1,
         "golomb: \\(stdin\\): could not write a temporary copy of the input in /nonexistent: No "
         "such file or directory\n",
         {}},
        // -r: every regular file below; links are not followed.
        {"mkdir -p t/a; cp poem.txt t/a/x; cp poem.gol t/y.gol; ln -s .. t/a/up; G -r t; s=$?; "
         "find t | sort > list; exit $s",
         2,
         "golomb: t/y.gol: already has .gol suffix -- unchanged\n",
         {{"list", "t\nt/a\nt/a/up\nt/a/x\nt/a/x.gol\nt/y.gol\n"}, {"t/a/x.gol", "poem.gol"}}},
        {"mkdir -p t/a; cp poem.gol t/a/x.gol; cp poem.txt t/y; G -dr --rm t; s=$?; find t | sort "
         "> "
         "list; exit $s",
         0,
         "",
         {{"list", "t\nt/a\nt/a/x\nt/y\n"}, {"t/a/x", "poem.txt"}}},
        {"G -r -o x dir", 1, "golomb: -o names the output of one input only\n", {}},
        // An input is read until the system says it ends, whatever size it
        // reports: /proc files report 0. Both programs give the same bytes.
        {"cat /proc/kallsyms > k; G -c /proc/kallsyms | G -dc | cmp - k && G -c < /proc/kallsyms "
         "| G -dc | cmp - k && G -o k.gol /proc/kallsyms && G -dc k.gol | cmp - k && "
         "$E /proc/kallsyms e.gol && cmp e.gol k.gol",
         0,
         "",
         {}},
        // An empty file is read twice like any other: no temporary copy.
        {": > e; TMPDIR=/nonexistent G e && TMPDIR=/nonexistent $E e e2.gol",
         0,
         "",
         {{"e.gol", std::string(7, '\0')}, {"e2.gol", std::string(7, '\0')}}},
        {"mkdir t; : > t/__init__.py; TMPDIR=/nonexistent G -r t",
         0,
         "",
         {{"t/__init__.py.gol", std::string(7, '\0')}}},
        // The output is never the input, however it is named: the file
        // behind standard input, a symbolic link, another hard link.
        {"cp poem.txt x; G -f -o x < x",
         1,
         "golomb: \\(stdin\\): input and output are the same file\n",
         {{"x", "poem.txt"}}},
        {"cp poem.gol y; G -d -f -o y < y",
         1,
         "golomb: \\(stdin\\): input and output are the same file\n",
         {{"y", "poem.gol"}}},
        {"ln -s poem.txt l; G -f -o l poem.txt",
         1,
         "golomb: poem.txt: input and output are the same file\n",
         {{"poem.txt", "poem.txt"}}},
        {"ln poem.gol h; G -d -f -o h poem.gol",
         1,
         "golomb: poem.gol: input and output are the same file\n",
         {{"poem.gol", "poem.gol"}}},
        // A directory named as the output, however it is spelt.
        {"G -o dir poem.txt", 1, "golomb: dir: Is a directory\n", {}},
        {"G -f -o dir/ poem.txt", 1, "golomb: dir/: Is a directory\n", {}},
        {"G -d -o dir/. poem.gol", 1, "golomb: dir/.: Is a directory\n", {}},
        {"G -f -o . poem.txt", 1, "golomb: .: Is a directory\n", {}},
        // A name that is the suffix alone has nothing to restore to.
        {"mkdir t; cp poem.gol t/.gol; G -d t/.gol",
         2,
         "golomb: t/.gol: unknown suffix -- ignored\n",
         {}},
        {"mkdir t; cp poem.gol t/.gol; cp poem.gol t/a.gol; G -dr t",
         2,
         "golomb: t/.gol: unknown suffix -- ignored\n",
         {{"t/a", "poem.txt"}}},
        // A write past the file size limit fails like any other, and leaves
        // nothing; the classic pair gives the system's reason too.
        {"seq 100000 > big; (ulimit -f 20; G big)",
         1,
         "golomb: big.gol: File too large\n",
         {{"big.gol", kAbsent}}},
        {"seq 100000 > big; (ulimit -f 20; $E big big.gol)",
         1,
         "golomb-encode: can't write to file descriptor [0-9]+ \\(error 27: File too large\\)\n",
         {},
         "Error: could not write the output file\n"},
        // -T above the cores runs as many as help.
        {"G -T1024 poem.txt && G -d -T1024 -c poem.txt.gol | cmp - poem.txt",
         0,
         "",
         {{"poem.txt.gol", "poem.gol"}}},
    };
    for (const CliCase& c : cases)
    {
        if (kEncoder.empty() && c.command.find("$E") != std::string::npos)
        {
            std::cout << "not run here: " << c.command
                      << ": golomb-encode is not built (-DGOLOMB_CLASSIC=OFF)\n";
            continue;
        }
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
        const ProcessResult result =
            RunShell("cd " + Quoted(dir.Root()) + " && E=" + Quoted(kEncoder) + " && " + command);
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

// Set-user and set-group bits never pass to an output, whoever runs it and
// whether or not the output takes the input's owner and group. Needs root,
// to own the inputs as another user and to run as one.
TEST_F(GolombCliTest, SetIdBitsNeverPassToAnOutput)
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
    } cases[] = {{kNobody, false, 0755, kNobody}, {0, true, 0755, kNobody}};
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

// A directory the caller may not write into is found before the input is
// read: here the input never ends. Needs root, to run as another user.
TEST_F(GolombCliTest, AnUnwritableDirectoryIsFoundFirst)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    TempDir dir;
    chmod(dir.Root().c_str(), 0755);
    const ProcessResult result =
        RunShell("timeout 10 /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups " +
                 kGolomb + " -o " + Quoted(dir.Path("out.gol")) + " - < /dev/zero");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "golomb: " + dir.Path("out.gol") + ": Permission denied\n");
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
                 {"-d", "compressed data not read from a terminal; use -f to force"},
                 {"-l", "compressed data not read from a terminal; use -f to force"}};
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

// The progress line shows on a terminal after a second, and never under
// -q. The input arrives in two parts a second and a half apart.
TEST_F(GolombCliTest, ProgressLineIsQuietUnderQ)
{
    TempDir dir;
    Populate(dir);
    ASSERT_EQ(RunShell("cd " + Quoted(dir.Root()) + " && seq 400000 | " + kGolomb + " > big.gol")
                  .exitCode,
              0);
    for (const std::string quiet : {"", "-q "})
    {
        const std::string command = "cd " + Quoted(dir.Root()) +
                                    " && { head -c 300000 big.gol; sleep 1.5; tail -c +300001 "
                                    "big.gol; } | " +
                                    kGolomb + " -t " + quiet + "; echo status $?";
        const ProcessResult shown = RunProcess({"/usr/bin/script", "-qec", command, "/dev/null"});
        EXPECT_NE(shown.out.find("status 0"), std::string::npos) << shown.out;
        EXPECT_EQ(shown.out.find("MiB written") == std::string::npos, !quiet.empty())
            << quiet << shown.out;
    }
}

// Not even SIGKILL leaves a file behind: the output has no name until it
// is complete, and the copy of a pipe never has one.
TEST_F(GolombCliTest, InterruptionLeavesNothingBehind)
{
#ifdef GOLOMB_TEST_POSIX_ONLY
    GTEST_SKIP() << "golomb is built on POSIX calls alone: without unnamed files, SIGKILL "
                    "leaves a hidden name, as on a file system without O_TMPFILE";
#endif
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
    } runs[] = {{{"-d", "-o", dir.Path("out"), fifo}, packed},
                {{"-f", "-o", dir.Path("out"), fifo}, big}};
    for (const int signal : {SIGTERM, SIGKILL})
    {
        for (const auto& run : runs)
        {
            unlink(fifo.c_str());
            StalledFifo stalled(fifo, run.input);
            std::vector<std::string> argv = {kGolomb};
            argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
            mkdir(dir.Path("tmp").c_str(), 0700);
            const int pid = Start(argv, dir.Path("tmp"), "/dev/null");
            // Both have their unnamed output open, the encoder its copy of
            // the input too.
            const bool started = WaitFor([&] { return HoldsUnnamedFile(pid); });
            kill(pid, signal);
            int status = 0;
            waitpid(pid, &status, 0);
            ASSERT_TRUE(started);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
            for (const std::string& name : Entries(dir.Root()))
                EXPECT_TRUE(name != "out" && name[0] != '.') << name << " left by " << signal;
            EXPECT_TRUE(Entries(dir.Path("tmp")).empty());
        }
    }
}

// --rm keeps an input that grew while it was read: the output holds only
// what was counted. The run is stopped once it has its output open and
// the input is appended to meanwhile.
TEST_F(GolombCliTest, RemoveKeepsAnInputThatGrew)
{
    TempDir dir;
    Bytes log;
    for (int i = 0; log.size() < (16u << 20); ++i)
        log.insert(log.end(), m_poem.begin(), m_poem.end());
    const std::string name = dir.Path("log");
    WriteFileBytes(name, log);
    const int pid = Start({kGolomb, "--rm", name}, dir.Root(), dir.Path("stdout"));
    while (!HoldsUnnamedFile(pid))
    {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            GTEST_SKIP() << "the run ended before it could be stopped";
    }
    kill(pid, SIGSTOP);
    const bool named = FileExists(name + ".gol");
    const Bytes appended{'m', 'o', 'r', 'e', '\n'};
    std::FILE* const file = std::fopen(name.c_str(), "ab");
    ASSERT_NE(file, nullptr);
    std::fwrite(appended.data(), 1, appended.size(), file);
    std::fclose(file);
    kill(pid, SIGCONT);
    int status = 0;
    waitpid(pid, &status, 0);
    if (named)
        GTEST_SKIP() << "the output was complete before the run could be stopped";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    log.insert(log.end(), appended.begin(), appended.end());
    EXPECT_TRUE(ReadFileBytes(name) == log);
    Bytes restored;
    const Bytes packed = ReadFileBytes(name + ".gol");
    ASSERT_EQ(golomb::Decode(packed.data(), packed.size(), restored), golomb::Status::Complete);
    // What was counted: with the appended bytes or without them.
    ASSERT_LE(restored.size(), log.size());
    EXPECT_TRUE(Bytes(log.begin(), log.begin() + long(restored.size())) == restored);
}

// A device node named as an input is read only with -f, and never removed.
// Needs the right to make device nodes.
TEST_F(GolombCliTest, DeviceInputIsNeverRemoved)
{
    TempDir dir;
    if (mknod(dir.Path("nul").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node";
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;
    } cases[] = {
        {{"--rm", dir.Path("nul")}, 2, ": is a device -- ignored; use -f to read it\n"},
        {{"-f", "--rm", dir.Path("nul")}, 2, ": is not a regular file -- not removed\n"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> argv = {kGolomb};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const ProcessResult result = RunProcess(argv);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments[0];
        EXPECT_EQ(result.err, "golomb: " + dir.Path("nul") + c.err) << c.arguments[0];
        struct stat info;
        ASSERT_EQ(lstat(dir.Path("nul").c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
}
} // namespace
