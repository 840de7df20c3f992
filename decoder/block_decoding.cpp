// Decoding block by block on two threads; see GolombDecoder.
#include "decoder/golomb_decoder.h"

#include "decoder/decode_span.h"
#include "decoder/exact_reader.h"
#include "io/stream_io.h"

#include <algorithm>
#include <cstring>

namespace
{
// Output room of a guess: a block is read only as large as its guess's
// output will likely fit, so that almost every block is decoded before its
// turn.
const size_t kGuessRoom = 2 * 1024 * 1024;
const size_t kMinBlockSize = 64 * 1024;
// Code words the join decodes on its own before it gives up on meeting the
// guess: they go in front of the guess's output, which starts this far into
// the output buffer.
const size_t kBridgeRoom = 4096;
// Bytes after a block that loads near its end may touch.
const size_t kSlack = 8;
// Symbols a guess must decode before its input per symbol says anything.
const size_t kMinSample = 4096;
} // namespace

GolombDecoder::Buffers::Buffers()
    : input(kCarryRoom + kBlockSize + kSlack), output(kBridgeRoom + kGuessRoom),
      ahead(kGuessRoom / 2), bytesPerSymbol(0)
{
}

size_t GolombDecoder::Buffers::NextBlockSize(size_t limit) const
{
    // At most 256 bytes a symbol are measured (a block over kMinSample
    // symbols), so the product stays far inside size_t.
    const size_t fits = size_t(double(kGuessRoom) * bytesPerSymbol * 0.9);
    return std::min(std::max(fits, kMinBlockSize), limit);
}

template <class Table> CodecStatus GolombDecoder::DecodeAll(const Table& table)
{
    m_remaining = m_symbolCount;
    m_carry = Carry();
    m_written = 0;
    // Until a guess has measured it, assume the shortest code words.
    m_own.bytesPerSymbol = (1 + m_remainderBits) / 8.0;
    m_helpers.bytesPerSymbol = m_own.bytesPerSymbol;
    // A file that fits its first block never starts the helper.
    const bool helping =
        HelperThread::Worthwhile() && size_t(m_headerEnd - m_own.Block()) == m_blockLimit;
    if (helping)
        m_helper.Post([this, &table]() { DecodeBlocks(table, m_helpers); });
    if (DecodeBlock(table, m_own, m_headerAt, m_headerEnd, m_firstBlock))
        DecodeBlocks(table, m_own);
    if (helping)
        m_helper.Wait();
    const CodecStatus status = m_turns.Status();
    if (status != CodecStatus::Complete || m_remaining == 0)
        return status;
    return m_blocks.Failed() ? CodecStatus::ReadError : CodecStatus::Truncated;
}

// Reads and decodes blocks until none are left or the work stops.
template <class Table> void GolombDecoder::DecodeBlocks(const Table& table, Buffers& own)
{
    wxUint64 number;
    while (const size_t got = m_blocks.Next(own.Block(), own.NextBlockSize(m_blockLimit), number))
    {
        if (!DecodeBlock(table, own, own.Block(), own.Block() + got, number))
            return;
    }
}

// Decodes the code stream in [start, end) of `own`'s block as a guess, then
// joins it in its turn; false once the work has stopped.
template <class Table>
bool GolombDecoder::DecodeBlock(const Table& table, Buffers& own, wxUint8* start, wxUint8* end,
                                wxUint64 number)
{
    std::memset(end, 0, kSlack);
    const RunInput<Table> run = {CodeBook<Table>{table, m_bytes, m_divisor, m_remainderBits},
                                 own.input.data(), end - kInputMargin, own.bytesPerSymbol};
    Guess guess;
    const bool guessed =
        DecodeGuess(guess, start, run, own.output.data() + kBridgeRoom, kGuessRoom, own.ahead);
    const size_t symbols = guessed ? size_t(guess.out - guess.begin) : 0;
    if (symbols >= kMinSample)
        own.bytesPerSymbol = double(guess.cursor.in - start) / double(symbols);
    if (!m_turns.WaitTurn(number - m_firstBlock))
        return false;
    if (!JoinBlock(run, own, start, end, guessed ? &guess : nullptr))
        return false;
    m_progress.Update(m_symbolCount - m_remaining, m_symbolCount, m_written);
    m_turns.PassTurn();
    return true;
}

// In turn: decodes exactly from where the block before ended until the
// guess falls into step, keeps the guess's output from there and decodes
// the rest exactly. False once the work has stopped.
template <class Table>
bool GolombDecoder::JoinBlock(const RunInput<Table>& run, Buffers& own, wxUint8* start,
                              wxUint8* end, Guess* guess)
{
    wxUint8* const from = start - m_carry.size;
    std::memcpy(from, m_carry.bytes, m_carry.size);
    const wxUint8* const base = own.input.data();
    ExactReader reader = {base,
                          (from - base) * 8 + m_carry.bit,
                          (end - base) * 8,
                          m_carry.pendingOnes,
                          m_divisor,
                          m_remainderBits};
    wxUint8 bridge[kBridgeRoom];
    size_t bridged = 0;
    wxUint32 index;
    // A code word begun in an earlier block ends first: only then does the
    // reader stand on a boundary.
    if (reader.pendingOnes != 0)
    {
        if (!reader.DecodeValue(index))
            return KeepCarry(reader);
        bridge[bridged++] = Lookup(index);
    }
    Meeting meeting = Missed;
    while (guess && bridged < kBridgeRoom && (meeting = Meet(*guess, reader.position)) == NotYet)
    {
        if (!reader.DecodeValue(index))
            return Emit(bridge, bridged) && KeepCarry(reader);
        bridge[bridged++] = Lookup(index);
    }
    if (guess && meeting == InStep)
    {
        // The code words before the boundary go right in front of the
        // guess's output from it, so that both leave in one write.
        wxUint8* const kept = guess->begin + guess->next - bridged;
        std::memcpy(kept, bridge, bridged);
        if (!Emit(kept, size_t(guess->out - kept)))
            return false;
        reader.position = BitPosition(guess->cursor, base);
    }
    else if (!Emit(bridge, bridged))
        return false;
    return DecodeRest(run, own, reader);
}

// In turn: decodes exactly from the reader's position to the end of the
// block, the fast loop wherever it may run, writing as the output fills.
// False once the work has stopped.
template <class Table>
bool GolombDecoder::DecodeRest(const RunInput<Table>& run, Buffers& own, ExactReader& reader)
{
    wxUint8* const begin = own.output.data();
    wxUint8* const limit = begin + own.output.size();
    wxUint8* out = begin;
    for (;;)
    {
        const wxUint32 left = m_remaining - wxUint32(out - begin);
        if (left == 0)
            break;
        if (reader.base + reader.position / 8 <= run.inLast)
        {
            Span span = {CursorAt(reader.base, reader.position), out, limit, left, false};
            DecodeSpan(span, run, run.inLast, kNoStop, own.ahead);
            out = span.out;
            reader.position = BitPosition(span.cursor, reader.base);
        }
        if (size_t(limit - out) < kOutputMargin)
        {
            if (!Emit(begin, size_t(out - begin)))
                return false;
            out = begin;
            continue;
        }
        if (out - begin == m_remaining)
            break;
        // A code word too long for the fast loop, or one near the end of
        // the block, which may run on into the next.
        wxUint32 index;
        if (!reader.DecodeValue(index))
            return Emit(begin, size_t(out - begin)) && KeepCarry(reader);
        *out++ = Lookup(index);
    }
    return Emit(begin, size_t(out - begin));
}

// In turn: writes what the count still takes of `size` bytes; false, having
// stopped the work, once the count is reached or a write failed.
bool GolombDecoder::Emit(const wxUint8* data, size_t size)
{
    const size_t kept = std::min(size, size_t(m_remaining));
    if (kept != 0 && !WriteBlock(m_output, data, kept))
    {
        m_turns.Stop(CodecStatus::WriteError);
        return false;
    }
    m_remaining -= wxUint32(kept);
    m_written += kept;
    if (m_remaining != 0)
        return true;
    m_turns.Stop(CodecStatus::Complete);
    return false;
}

// In turn: keeps the bytes from the reader's position to the end of the block
// for the next one.
bool GolombDecoder::KeepCarry(const ExactReader& reader)
{
    const wxUint8* const from = reader.base + reader.position / 8;
    m_carry.size = int(reader.end / 8 - reader.position / 8);
    std::memcpy(m_carry.bytes, from, size_t(m_carry.size));
    m_carry.bit = int(reader.position % 8);
    m_carry.pendingOnes = reader.pendingOnes;
    return true;
}

template CodecStatus GolombDecoder::DecodeAll(const NarrowTable&);
template CodecStatus GolombDecoder::DecodeAll(const WideTable&);
