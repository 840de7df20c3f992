// The fast loop of the decoder. A code stream has one chain of dependent
// steps: where a code word starts depends on every word before it. To keep
// the processor busy, a second cursor decodes ahead from the middle of the
// buffer, starting at an arbitrary bit and so at first on wrong code word
// boundaries. Unary-terminated codes fall back into step within a few words:
// once the main cursor stands exactly on a boundary the second cursor
// decoded from, both read the same words from there on, and the second
// cursor's output from that word is kept. Until then it is only a guess and
// never reaches the output.
#include "decoder/bit_cursor.h"
#include "decoder/golomb_decoder.h"

#include <algorithm>

namespace
{
// Boundaries recorded at the start of the second cursor's run: the main
// cursor must land on one of them.
const int kBoundaries = 128;
// Below this many input bytes per half, a second cursor does not pay.
const size_t kMinSegment = 4096;

struct AheadCursor
{
    BitCursor cursor;
    wxInt64 boundaries[kBoundaries]; // where its first code words start
    int next;                        // the first boundary the main cursor has not passed
    wxUint8* begin;                  // its output, one byte per code word
    wxUint8* out;
    wxUint8* last; // it stops once its output passes here
    bool running;
};

// Places `ahead` halfway between `main` and the end of the input, at most
// as far as the output room can take what the main cursor decodes before
// reaching it, and records its first boundaries. False when it does not pay
// or cannot start.
bool StartAhead(AheadCursor& ahead, const BitCursor& main, const CodeBook& code,
                const wxUint8* base, const wxUint8* inLast, size_t outRoom,
                std::vector<wxUint8>& buffer)
{
    if (main.in > inLast)
        return false;
    // A code word takes at least 1 + width bits, so the main cursor writes at
    // most segment * 8 / (1 + width) bytes before it gets there.
    const size_t half = std::min(outRoom, buffer.size()) / 2;
    const size_t segment =
        std::min(size_t(inLast - main.in) / 2, half * size_t(1 + code.width) / 8);
    if (segment < kMinSegment)
        return false;
    ahead.cursor = BitCursor{main.in + segment, 0, 0};
    ahead.begin = buffer.data();
    ahead.out = ahead.begin;
    ahead.last = ahead.begin + half - kOutputMargin;
    for (int i = 0; i < kBoundaries; ++i)
    {
        ahead.boundaries[i] = BitPosition(ahead.cursor, base);
        Refill(ahead.cursor);
        if (!DecodeAlone(ahead.cursor, code, ahead.out))
            return false;
    }
    ahead.next = 0;
    ahead.running = true;
    return true;
}

// One round of the second cursor, while it has input and room.
void AdvanceAhead(AheadCursor& ahead, const CodeBook& code, const wxUint8* inLast)
{
    if (!ahead.running)
        return;
    if (ahead.cursor.in > inLast || ahead.out > ahead.last ||
        DecodeRound(ahead.cursor, code, ahead.out) == kLongCodeWord)
        ahead.running = false;
}
} // namespace

// Decodes from the block buffers while at least kInputMargin input bytes,
// kOutputMargin bytes of output room and kOutputMargin symbols remain; false
// when the input ended inside a code word. The cursors live in locals:
// stores through the output pointer could alias members and would keep
// them out of registers.
bool GolombDecoder::DecodeRun(wxUint32& remaining)
{
    const CodeBook code = {m_codeWords, m_bytes, m_divisor, m_remainderBits};
    const wxUint8* const base = m_input.Begin();
    const wxUint8* const inLast = m_input.End() - kInputMargin;
    wxUint8* out = m_output.Position();
    wxUint8* const outEnd = out + m_output.Room();
    BitCursor main = {base, m_bitBuffer, m_bitCount};
    wxUint32 left = remaining;
    bool longCodeWord = false;

    AheadCursor ahead;
    bool speculating = StartAhead(ahead, main, code, base, inLast, outEnd - out, m_ahead);
    while (main.in <= inLast && out <= outEnd - kOutputMargin && left >= kOutputMargin)
    {
        const wxUint32 symbols = DecodeRound(main, code, out);
        if (symbols == kLongCodeWord)
        {
            longCodeWord = true;
            break;
        }
        left -= symbols;
        if (!speculating)
            continue;
        AdvanceAhead(ahead, code, inLast);

        const wxInt64 position = BitPosition(main, base);
        while (ahead.next < kBoundaries && ahead.boundaries[ahead.next] < position)
            ++ahead.next;
        if (ahead.next < kBoundaries && ahead.boundaries[ahead.next] != position)
            continue; // not there yet, or not yet in step
        const size_t kept = ahead.next < kBoundaries ? ahead.out - (ahead.begin + ahead.next) : 0;
        if (ahead.next < kBoundaries && kept >= left)
        {
            // The announced count ends inside the part decoded ahead.
            std::copy(ahead.begin + ahead.next, ahead.begin + ahead.next + left, out);
            out += left;
            left = 0;
            break;
        }
        if (ahead.next < kBoundaries && kept <= size_t(outEnd - out))
        {
            out = std::copy(ahead.begin + ahead.next, ahead.out, out);
            left -= wxUint32(kept);
            main = ahead.cursor;
        }
        // In step and taken over, or past every boundary without meeting
        // one: either way, start afresh further on.
        speculating = StartAhead(ahead, main, code, base, inLast, outEnd - out, m_ahead);
    }

    m_input.ConsumeTo(main.in);
    m_output.SetPosition(out);
    m_bitBuffer = main.bits;
    m_bitCount = main.count;
    remaining = left;
    if (!longCodeWord)
        return true;
    // A quotient too long for the counted bits: the careful reader takes it,
    // however many bytes it spans.
    wxUint32 index;
    if (!DecodeValue(index))
        return false;
    m_output.Put(Lookup(index));
    --remaining;
    return true;
}
