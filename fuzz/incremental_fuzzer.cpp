// Decodes arbitrary bytes through the reusable incremental decoder, in
// pieces and with room whose sizes the input itself chooses, and holds it to
// the one-shot decoder: the same symbols, the same outcome, and a stream's
// end where the one-shot call says it is.
#include <golomb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    typedef std::vector<uint8_t> Bytes;
    // The last byte picks the largest piece and room, 1 to 64 bytes; the
    // rest is the compressed input.
    if (size == 0)
        return 0;
    const size_t most = 1 + data[size - 1] % 64;
    --size;

    golomb_header header;
    size_t capacity = 0;
    if (golomb_read_header(data, size, &header, nullptr) == GOLOMB_COMPLETE)
        capacity = header.symbol_count;
    // A code word takes a bit at least: more room than this is never used.
    capacity = capacity < 8 * size ? capacity : 8 * size;
    // Left unset: filling the room that an announced count asks for, and
    // the pages it takes, would cost more than decoding most inputs.
    const std::unique_ptr<uint8_t[]> expected(new uint8_t[capacity + 1]);
    size_t expectedSize = 0;
    size_t used = 0;
    const golomb_status oneShot =
        golomb_decode(data, size, expected.get(), capacity, &expectedSize, &used);

    golomb_decoder* const decoder = golomb_decoder_create();
    if (!decoder)
        std::abort();
    Bytes output;
    output.reserve(expectedSize);
    // The first calls split the header, the table and the first code words
    // every way; the rest go in large pieces, so that a stream of many
    // symbols costs some calls, not one a few bytes (the target's pace).
    const size_t kSmallSteps = 512;
    const size_t kLargePiece = 64 << 10;
    static uint8_t room[kLargePiece];
    golomb_in in = {data, 0, 0};
    golomb_status status = GOLOMB_NEED_MORE;
    for (size_t step = 0; status == GOLOMB_NEED_MORE; ++step)
    {
        // The piece and room sizes vary with the step, from the input's own
        // bytes.
        const size_t bound = step < kSmallSteps ? most : kLargePiece;
        const size_t piece = 1 + (step < size ? data[step] * 257u + step : step) % bound;
        in.size = in.pos + piece < size ? in.pos + piece : size;
        golomb_out out = {room, 1 + (step * 7 + piece) % bound, 0};
        status = golomb_decoder_run(decoder, &in, &out, in.size == size);
        output.insert(output.end(), room, room + out.pos);
    }
    golomb_decoder_free(decoder);
    // The one-shot call refuses a count it has no room for, which here is a
    // count the data cannot hold: the data is truncated either way.
    const golomb_status wanted = oneShot == GOLOMB_OUTPUT_FULL ? GOLOMB_TRUNCATED : oneShot;
    if (status != wanted)
        std::abort();
    if (oneShot != GOLOMB_OUTPUT_FULL &&
        (output.size() != expectedSize ||
         !std::equal(output.begin(), output.end(), expected.get())))
        std::abort();
    if (status == GOLOMB_COMPLETE && in.pos != used)
        std::abort();
    return 0;
}
