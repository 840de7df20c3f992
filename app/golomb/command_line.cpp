/*
 * Turns the command line of `golomb` into a CommandLine and supplies the help text.
 * ParseCommandLine walks the arguments once and sorts them into options and file names. Long
 * options go through ParseLong and FindLong, bundles of letters through ParseShort and FindShort,
 * and both ways end in Apply, which knows an option by its letter alone. Both parsers hold the
 * caller's index by reference, to step over a value taken from the next argument. Options act in
 * the order given, so a later one overrides an earlier one that sets the same field, and the first
 * error ends the parse.
 */
#include "app/golomb/command_line.h"

#include <cstdlib>
#include <cstring>

namespace
{
struct LongOption
{
    const char* name;
    char shortName; // the same option's letter
    bool takesValue;
};

// --rm and --keep-partial have no letter to type, so they carry control characters that ParseShort
// refuses. A letter added here needs a case in Apply too: one that Apply does not know is accepted
// and changes nothing.
const LongOption kOptions[] = {
    {"decompress", 'd', false}, {"uncompress", 'd', false},    {"stdout", 'c', false},
    {"to-stdout", 'c', false},  {"test", 't', false},          {"list", 'l', false},
    {"keep", 'k', false},       {"force", 'f', false},         {"output", 'o', true},
    {"suffix", 'S', true},      {"threads", 'T', true},        {"verbose", 'v', false},
    {"quiet", 'q', false},      {"help", 'h', false},          {"version", 'V', false},
    {"rm", '\1', false},        {"keep-partial", '\2', false}, {"recursive", 'r', false},
    {"fast", '1', false},       {"best", '9', false}};

// The levels of other compressors: the encoder always writes the smallest
// file the format allows, so each is accepted and changes nothing.
const LongOption kLevel = {"", '1', false};

const LongOption* FindShort(char letter)
{
    // The digits 1 to 9 share kLevel, so -5 passes although the table holds only '1' and '9'; -0
    // is outside the range and is an invalid option.
    if (letter >= '1' && letter <= '9')
        return &kLevel;
    for (const LongOption& option : kOptions)
    {
        if (option.shortName == letter)
            return &option;
    }
    return nullptr;
}

// The option `name` stands for: its whole name, or else the one option it
// starts; null with `error` set when there is none or more than one.
const LongOption* FindLong(const std::string& name, std::string& error)
{
    const LongOption* found = nullptr;
    bool ambiguous = false;
    std::string candidates;
    for (const LongOption& option : kOptions)
    {
        const std::string full = option.name;
        // A whole name wins at once, whatever longer name it also starts: --keep is not ambiguous
        // beside --keep-partial.
        if (full == name)
            return &option;
        // An empty name, as in `--=x`, would start every option; skipping it makes it unrecognized
        // instead of ambiguous.
        if (name.empty() || full.compare(0, name.size(), name) != 0)
            continue;
        // Two names of one option are no ambiguity.
        ambiguous = ambiguous || (found && found->shortName != option.shortName);
        // The first match stays and later ones are compared with it: --ver meets verbose ('v') and
        // then version ('V'), so it is ambiguous, while --verb finds verbose alone.
        found = found ? found : &option;
        candidates += " '--" + full + "'";
    }
    if (ambiguous)
    {
        error = "option '--" + name + "' is ambiguous; possibilities:" + candidates;
        return nullptr;
    }
    if (!found)
        error = "unrecognized option '--" + name + "'";
    return found;
}

// Carries out one option on `line`. `value` is empty for an option that takes none. Only -o, -S
// and -T can fail, and their values are checked here so that the short and the long spelling obey
// the same rules.
bool Apply(char letter, const std::string& value, CommandLine& line, std::string& error)
{
    switch (letter)
    {
    case 'd':
        // -d, -t and -l set one field, so the last one given decides: -dt tests, -td restores.
        line.mode = CommandLine::Mode::Decompress;
        break;
    case 'c':
        line.toStdout = true;
        break;
    case 't':
        line.mode = CommandLine::Mode::Test;
        break;
    case 'l':
        line.mode = CommandLine::Mode::List;
        break;
    case 'k':
        // Undoes an earlier --rm, as a later --rm undoes this.
        line.removeInput = false;
        break;
    case 'r':
        line.recursive = true;
        break;
    case '1':
    case '9':
        break;
    case 'f':
        line.force = true;
        break;
    case 'o':
        // An empty name would pass for no -o at all, and the output would
        // silently go where the input's name says.
        if (value.empty())
        {
            error = "invalid output file name ''";
            return false;
        }
        line.output = value;
        break;
    case 'S':
        // The suffix is part of a file name, which cannot contain a slash.
        if (value.empty() || value.find('/') != std::string::npos)
        {
            error = "invalid suffix '" + value + "'";
            return false;
        }
        line.suffix = value;
        break;
    case 'T':
    {
        char* end = nullptr;
        const long threads = std::strtol(value.c_str(), &end, 10);
        // The empty value needs its own test: strtol gives 0 for it with `end` at the terminator,
        // which would pass for -T0. In "4x" `end` stops at the x, and a number too big for a long
        // comes back as LONG_MAX, which is past 1024. What remains, 0 to 1024, fits an int.
        if (value.empty() || *end != '\0' || threads < 0 || threads > 1024)
        {
            error = "invalid number of threads '" + value + "'";
            return false;
        }
        line.threads = int(threads);
        break;
    }
    case 'v':
        line.verbosity = 2;
        break;
    case 'q':
        line.verbosity = 0;
        break;
    case 'h':
        line.help = true;
        break;
    case 'V':
        line.version = true;
        break;
    case '\1':
        line.removeInput = true;
        break;
    case '\2':
        line.keepPartial = true;
        break;
    }
    return true;
}

bool ParseLong(const std::string& argument, int& i, int argc, char** argv, CommandLine& line,
               std::string& error)
{
    const size_t equals = argument.find('=');
    // The count leaves out the two dashes: in `--suffix=.z` the `=` is at 8, so 6 characters from
    // position 2 give `suffix`.
    const std::string name =
        argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const LongOption* const option = FindLong(name, error);
    if (!option)
        return false;
    std::string value;
    if (option->takesValue)
    {
        // An `=` settles where the value is, even with nothing after it: `--output=` gives an
        // empty value, which Apply refuses, and leaves the next argument alone.
        if (equals != std::string::npos)
            value = argument.substr(equals + 1);
        else if (i + 1 < argc)
            value = argv[++i];
        else
        {
            error = "option '--" + std::string(option->name) + "' requires an argument";
            return false;
        }
    }
    else if (equals != std::string::npos)
    {
        error = "option '--" + std::string(option->name) + "' doesn't allow an argument";
        return false;
    }
    return Apply(option->shortName, value, line, error);
}

// Reads the letters from left to right until one takes a value; the rest of the argument is then
// that value. -dcT4 applies d and c, then T with "4", whereas -Td gives T the value "d", which
// Apply refuses.
bool ParseShort(const std::string& argument, int& i, int argc, char** argv, CommandLine& line,
                std::string& error)
{
    for (size_t at = 1; at < argument.size(); ++at)
    {
        const LongOption* const option = FindShort(argument[at]);
        // FindShort would match a control character typed as a letter, so the long-only options
        // are turned away here.
        if (!option || option->shortName < ' ')
        {
            error = std::string("invalid option -- '") + argument[at] + "'";
            return false;
        }
        if (!option->takesValue)
        {
            if (!Apply(option->shortName, "", line, error))
                return false;
            continue;
        }
        std::string value = argument.substr(at + 1);
        if (value.empty())
        {
            if (i + 1 >= argc)
            {
                error = std::string("option requires an argument -- '") + argument[at] + "'";
                return false;
            }
            // The next argument is taken whatever it looks like, so `-o -x` names the output -x.
            // Advancing `i` keeps ParseCommandLine from reading it again.
            value = argv[++i];
        }
        return Apply(option->shortName, value, line, error);
    }
    return true;
}
} // namespace

// A file name does not end the options, so the two may be mixed. `line` is filled in as the parse
// goes: after a false return it still holds what came before the bad option.
bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& error)
{
    bool options = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        // Only the first `--` is dropped; after it even a second `--` is a file name. A lone `-`
        // and an empty argument pass all the option tests below and become file names too.
        if (options && argument == "--")
            options = false;
        else if (options && argument.compare(0, 2, "--") == 0)
        {
            if (!ParseLong(argument, i, argc, argv, line, error))
                return false;
        }
        else if (options && argument.size() > 1 && argument[0] == '-')
        {
            if (!ParseShort(argument, i, argc, argv, line, error))
                return false;
        }
        else
            line.files.push_back(argument);
    }
    return true;
}

std::string UsageText()
{
    // This text stands apart from kOptions and from the defaults in CommandLine, so a changed
    // option, suffix or default has to be changed here as well. The other names --uncompress and
    // --to-stdout work without being listed.
    return "Usage: golomb [OPTION]... [FILE]...\n"
           "Compress FILEs (by default, in place, into FILE.gol), or restore them.\n"
           "With no FILE, or when FILE is -, read standard input and write standard output.\n"
           "\n"
           "  -d, --decompress    restore FILE.gol to FILE\n"
           "  -t, --test          check that each FILE decodes completely; write nothing\n"
           "  -l, --list          show what each compressed FILE holds, from its header\n"
           "  -c, --stdout        write to standard output and keep the input files\n"
           "  -o, --output=FILE   write to FILE (one input only)\n"
           "  -S, --suffix=SUF    use SUF instead of .gol\n"
           "  -r, --recursive     compress, or with -d restore, every file below each\n"
           "                      directory FILE; symbolic links are not followed\n"
           "  -k, --keep          keep the input files (the default)\n"
           "      --rm            remove each input file once its output is safely written\n"
           "                      (a regular file with no other link, unchanged meanwhile)\n"
           "  -f, --force         overwrite existing outputs; read or write compressed\n"
           "                      data on a terminal\n"
           "      --keep-partial  keep the complete symbols of a truncated file\n"
           "  -T, --threads=N     use N threads (1: one; 0: as many as pay, the default)\n"
           "  -1 ... -9, --fast, --best\n"
           "                      accepted for other compressors' sake; they change nothing,\n"
           "                      since every file is already the smallest the format allows\n"
           "  -v, --verbose       say what was done to each file\n"
           "  -q, --quiet         no warnings\n"
           "  -h, --help          show this help and exit\n"
           "  -V, --version       show the version and exit\n"
           "\n"
           "Exit status: 0 on success, 1 if any file failed, 2 if there were only warnings.\n";
}
