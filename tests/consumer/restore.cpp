// A program of someone else's that uses the installed library: restores a
// compressed file, compresses the result again, and says what it found.
#include <golomb/golomb.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: restore FILE.gol OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    // The extra parentheses stop this from being parsed as a function declaration. The
    // stream-buffer iterators keep whitespace bytes that formatted reading would skip. A file that
    // can't be opened gives an empty vector, which is left to the status checks below.
    const std::vector<uint8_t> packed((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
    golomb::Header header;
    size_t headerBytes = 0;
    if (golomb::ReadHeader(packed.data(), packed.size(), header, headerBytes) !=
        golomb::Status::Complete)
        return 1;
    std::vector<uint8_t> restored;
    // Decoding starts again from the first byte; the header read above only serves the report.
    if (golomb::Decode(packed.data(), packed.size(), restored) != golomb::Status::Complete)
        return 1;
    // The temporary stream is flushed and closed at the end of this statement.
    std::ofstream(argv[2], std::ios::binary)
        .write(reinterpret_cast<const char*>(restored.data()), std::streamsize(restored.size()));
    std::vector<uint8_t> again;
    if (golomb::Encode(restored.data(), restored.size(), again) != golomb::Status::Complete)
        return 1;
    std::printf("divisor %u, %zu table entries, %u symbols, %s\n", unsigned(header.divisor),
                header.table.size(), unsigned(header.symbolCount),
                again == packed ? "encodes back to the same file" : "encodes differently");
    // Vector equality covers length and contents, so one extra byte in the input gives exit code
    // 1.
    return again == packed ? 0 : 1;
}
