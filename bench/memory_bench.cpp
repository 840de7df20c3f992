// Buffer-to-buffer speed of the C interface's one-shot calls on the calling
// thread, beside libzstd's on the same buffers: golomb_decode and
// golomb_encode against ZSTD_decompress and ZSTD_compress at level 3, and
// golomb_decoder_decode on a reused context, over the whole file and over
// the file cut in 64 KiB pieces, each its own stream, as a service
// decoding many small buffers meets them.
// usage: memory_bench FILE [runs]
// Prints one line of JSON: the median milliseconds of each call (of all the
// pieces' calls together) over `runs` runs, and the file's size in bytes
// (its symbols).
#include <golomb.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
typedef std::vector<unsigned char> Bytes;

// What a record reader or a network buffer holds.
const size_t kPieceBytes = 64 * 1024;

template <class Call> double MedianMs(int runs, Call call)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        call();
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - start;
        times.push_back(spent.count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool Fail(const char* what)
{
    std::fprintf(stderr, "memory_bench: %s\n", what);
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Fail("usage: memory_bench FILE [runs]"), 2;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    std::ifstream file(argv[1], std::ios::binary);
    const Bytes data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (data.empty())
        return Fail("cannot read the file"), 1;

    Bytes packed(golomb_encode_bound(data.size()));
    size_t packedSize = 0;
    Bytes restored(data.size());
    Bytes zpacked(ZSTD_compressBound(data.size()));
    size_t zsize = 0;
    bool ok = true;
    // The output buffers are written once before timing, so that no run
    // pays for first touches of their pages.
    const double encode =
        MedianMs(runs,
                 [&]
                 {
                     ok = ok && golomb_encode(data.data(), data.size(), packed.data(),
                                              packed.size(), &packedSize) == GOLOMB_COMPLETE;
                 });
    const double decode =
        MedianMs(runs,
                 [&]
                 {
                     ok = ok && golomb_decode(packed.data(), packedSize, restored.data(),
                                              restored.size(), nullptr, nullptr) == GOLOMB_COMPLETE;
                 });
    ok = ok && restored == data;
    const double zcompress = MedianMs(runs,
                                      [&]
                                      {
                                          zsize = ZSTD_compress(zpacked.data(), zpacked.size(),
                                                                data.data(), data.size(), 3);
                                          ok = ok && !ZSTD_isError(zsize);
                                      });
    const double zdecompress =
        MedianMs(runs,
                 [&]
                 {
                     ok = ok && ZSTD_decompress(restored.data(), restored.size(), zpacked.data(),
                                                zsize) == data.size();
                 });
    golomb_decoder* const decoder = golomb_decoder_create();
    if (!decoder)
        return Fail("out of memory"), 1;
    const double reused = MedianMs(
        runs,
        [&]
        {
            ok = ok && golomb_decoder_decode(decoder, packed.data(), packedSize, restored.data(),
                                             restored.size(), nullptr, nullptr) == GOLOMB_COMPLETE;
        });
    ok = ok && restored == data;

    std::vector<Bytes> pieces;
    for (size_t at = 0; at < data.size(); at += kPieceBytes)
    {
        const size_t size = std::min(kPieceBytes, data.size() - at);
        Bytes piece(golomb_encode_bound(size));
        size_t pieceSize = 0;
        ok = ok && golomb_encode(data.data() + at, size, piece.data(), piece.size(), &pieceSize) ==
                       GOLOMB_COMPLETE;
        piece.resize(pieceSize);
        pieces.push_back(piece);
    }
    const auto decodePieces = [&](bool reuse)
    {
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            unsigned char* const into = restored.data() + i * kPieceBytes;
            const size_t room = restored.size() - i * kPieceBytes;
            const golomb_status status =
                reuse ? golomb_decoder_decode(decoder, pieces[i].data(), pieces[i].size(), into,
                                              room, nullptr, nullptr)
                      : golomb_decode(pieces[i].data(), pieces[i].size(), into, room, nullptr,
                                      nullptr);
            ok = ok && status == GOLOMB_COMPLETE;
        }
    };
    const double piecesDecode = MedianMs(runs, [&] { decodePieces(false); });
    const double piecesReused = MedianMs(runs, [&] { decodePieces(true); });
    golomb_decoder_free(decoder);
    if (!ok || restored != data)
        return Fail("a call failed or did not restore the data"), 1;
    std::printf("{\"golomb_encode\": %.3f, \"golomb_decode\": %.3f, \"zstd_compress\": %.3f, "
                "\"zstd_decompress\": %.3f, \"golomb_decoder_decode\": %.3f, "
                "\"pieces_golomb_decode\": %.3f, \"pieces_golomb_decoder_decode\": %.3f, "
                "\"symbols\": %zu}\n",
                encode, decode, zcompress, zdecompress, reused, piecesDecode, piecesReused,
                data.size());
    return 0;
}
