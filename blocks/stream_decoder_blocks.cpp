// StreamDecoder, continued: decoding block by block on one thread or
// several. The header and the choice of table are in stream_decoder.cpp.
#include "blocks/stream_decoder.h"

#include "decoder/exact_reader.h"
#include "format/cache_line.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace golomb::detail
{

namespace
{
const size_t kMinBlockSize = 64 * 1024;
// The share of a guess's output room a block is sized to fill: enough to
// spare that a block denser in symbols than the last still fits, so that its
// guess runs to the end. Tuned on the bench sets.
const double kBlockRoomPlanned = 0.9;

// The vector lanes read a block at two dozen places at once, which the
// processor's prefetchers do not follow: a block read in place is brought
// to cache first, as copying it did. Without this, decoding in place took
// a tenth longer than decoding a copy (text, one core).
void Prefetch(const uint8_t* begin, const uint8_t* end)
{
    for (const uint8_t* line = begin; line < end; line += kCacheLine)
        __builtin_prefetch(line);
}
} // namespace

StreamDecoder::Worker::Worker(size_t guessRoom)
    : scratch(guessRoom), guessRoom(guessRoom), bytesPerSymbol(0)
{
}

size_t StreamDecoder::Worker::NextBlockSize(size_t limit) const
{
    // At most 256 bytes a symbol are measured (a block over kMinMeasuredSymbols
    // symbols), so the product stays far inside size_t.
    const size_t fits = size_t(double(guessRoom) * bytesPerSymbol * kBlockRoomPlanned);
    return std::min(std::max(fits, kMinBlockSize), limit);
}

template <class Table> golomb::Status StreamDecoder::DecodeAll(const Table& table)
{
    m_remaining = m_symbolCount;
    m_carry = Carry();
    m_written = 0;
    // A file that fits its first block never starts a helper.
    const int threads = size_t(m_readEnd - m_headerSet->bytes) == m_blockLimit
                            ? ThreadTeam::ForInput(m_threads, m_inputLength, m_blockLimit)
                            : 1;
    m_runThreads = threads;
    m_pool.Grow(threads + 1);
    while (int(m_workers.size()) < threads)
    {
        // Owned before the vector grows, which may throw too.
        std::unique_ptr<Worker> worker(new Worker(BlockSet::GuessRoom(m_blockSize)));
        m_workers.push_back(std::move(worker));
    }
    // Until a guess has measured it, assume the shortest code words.
    for (const std::unique_ptr<Worker>& worker : m_workers)
        worker->bytesPerSymbol = ShortestBytesPerSymbol(m_remainderBits);
    BlockSet* const first = m_headerSet;
    first->turn = 0;
    first->start = m_readAt;
    first->end = m_readEnd;
    // The work captures two words, which std::function keeps without an
    // allocation: a decoder used again allocates nothing.
    const struct
    {
        const Table* table;
        BlockSet* first;
    } start = {&table, first};
    m_team.Run(
        threads,
        [this, &start](int thread) {
            DecodeBlocks(*start.table, *m_workers[size_t(thread)],
                         thread == 0 ? start.first : nullptr);
        },
        [this]() { m_pool.Stop(golomb::Status::ReadError); });
    const golomb::Status status = m_pool.Status();
    if (status != golomb::Status::Complete || m_remaining == 0)
        return status;
    return m_blocks.Failed() ? golomb::Status::ReadError : golomb::Status::Truncated;
}

// Guesses blocks, starting with `set` if there is one, and joins every block
// whose turn comes, until no block is left or the work stops.
template <class Table>
void StreamDecoder::DecodeBlocks(const Table& table, Worker& self, BlockSet* set)
{
    for (;;)
    {
        if (!set)
        {
            set = m_pool.Take();
            if (!set)
                return;
            uint64_t number;
            const size_t got = ReadBlock(*set, self.NextBlockSize(m_blockLimit), number);
            if (got == 0)
            {
                m_pool.Release(set);
                return;
            }
            set->turn = number - m_firstBlock;
            set->start = set->bytes;
            set->end = set->start + got;
        }
        GuessBlock(table, self, *set);
        const auto join = [this, &table, &self](BlockSet& due)
        {
            if (!JoinBlock(table, self, due))
                return false;
            m_progress.Update(m_symbolCount - m_remaining, m_symbolCount, m_written);
            return true;
        };
        if (!m_pool.Hand(set, join))
            return;
        set = nullptr;
    }
}

// What the cursors over the set's block share.
template <class Table>
SpanInput<Table> StreamDecoder::SpanInputOver(const Table& table, Worker& self, BlockSet& set)
{
    return SpanInput<Table>{CodeBook<Table>{table, m_bytes, m_divisor, m_remainderBits,
                                            m_oneWord ? &m_oneWordTable : nullptr},
                            set.Base(), set.end - kInputMargin, self.bytesPerSymbol, m_inLanes};
}

// Decodes the set's code stream as a guess, before its turn.
template <class Table>
void StreamDecoder::GuessBlock(const Table& table, Worker& self, BlockSet& set)
{
    if (set.InPlace())
        Prefetch(set.start, set.end);
    set.ClearSlack();
    // A code word takes a bit at least: a block of n bytes decodes to no more
    // than GuessRoom(n) symbols, so a short block maps no more than it uses.
    const size_t room = BlockSet::GuessRoom(size_t(set.end - set.start));
    set.output.Populate(BlockSet::kBridgeRoom + room);
    self.scratch.Populate(room);
    self.scratch.warm = LinesToWarm(self, room);
    set.guessed =
        DecodeGuess(set.guess, set.start, SpanInputOver(table, self, set),
                    set.output.data() + BlockSet::kBridgeRoom, self.guessRoom, self.scratch);
    const size_t symbols = set.guessed ? size_t(set.guess.out - set.guess.begin) : 0;
    self.bytesPerSymbol = MeasuredBytesPerSymbol(double(set.guess.cursor.in - set.start), symbols,
                                                 self.bytesPerSymbol);
}

// On one thread a block is joined as soon as it is guessed, and the next is
// read right after, so where both go is known while the block decodes: its
// output to the next bytes of a caller's buffer, and the next block, read in
// place, from the next bytes of the input. Copying the output into lines not
// in cache waited on memory, a sixth of a one-core decode of text, and the
// lanes' first reads of a block waited on its input. Bringing the output to
// cache took a tenth off text and binary and a twentieth off geometric; the
// next block's input, another 3-7 % off text, binary and random bytes.
WarmLines StreamDecoder::LinesToWarm(const Worker& self, size_t room)
{
    WarmLines warm = {};
    if (m_runThreads != 1)
        return warm;
    if (m_outputBuffer)
    {
        warm.out = m_outputBuffer->Next();
        warm.outEnd = warm.out + std::min(room, m_outputBuffer->Room());
    }
    size_t count = 0;
    warm.in = m_blocks.Upcoming(self.NextBlockSize(m_blockLimit), count);
    warm.inEnd = warm.in + count;
    return warm;
}

// In turn: decodes exactly from where the block before ended until the
// guess falls into step, keeps the guess's output from there and decodes
// the rest exactly. False once the work has stopped.
template <class Table>
bool StreamDecoder::JoinBlock(const Table& table, Worker& self, BlockSet& set)
{
    const uint8_t* const from = set.start - m_carry.size;
    // In place, the bytes before the block are the carry already.
    if (set.InPlace())
        assert(std::memcmp(from, m_carry.bytes, size_t(m_carry.size)) == 0);
    else
        std::memcpy(set.Block() + (from - set.bytes), m_carry.bytes, size_t(m_carry.size));
    const uint8_t* const base = set.Base();
    ExactReader reader = {base,
                          (from - base) * 8 + m_carry.bit,
                          (set.end - base) * 8,
                          m_carry.pendingOnes,
                          m_divisor,
                          m_remainderBits};
    uint8_t bridge[BlockSet::kBridgeRoom];
    size_t bridged = 0;
    uint32_t index;
    // A code word begun in an earlier block ends first: only then does the
    // reader stand on a boundary.
    if (reader.pendingOnes != 0)
    {
        if (!reader.DecodeValue(index))
            return KeepCarry(reader);
        bridge[bridged++] = Lookup(index);
    }
    Guess* const guess = set.guessed ? &set.guess : nullptr;
    Meeting meeting = Missed;
    // The bridge stops at the count, so that it is reached exactly where the
    // reader stands.
    while (guess && bridged < BlockSet::kBridgeRoom && bridged < m_remaining &&
           (meeting = Meet(*guess, reader.position)) == NotYet)
    {
        if (!reader.DecodeValue(index))
            return Emit(bridge, bridged, StreamBit(set, reader.position)) && KeepCarry(reader);
        bridge[bridged++] = Lookup(index);
    }
    // A guess whose output reaches the count is of no use: where its last
    // counted code word ends is not known. The last block is decoded exactly.
    if (guess && meeting == InStep &&
        size_t(guess->out - guess->begin) - guess->next + bridged < m_remaining)
    {
        // The code words before the boundary go right in front of the
        // guess's output from it, so that both leave in one write.
        uint8_t* const kept = guess->begin + guess->next - bridged;
        // The guess's output starts kBridgeRoom into the buffer, and no more
        // than that many code words are bridged.
        assert(kept >= set.output.data());
        std::memcpy(kept, bridge, bridged);
        reader.position = BitPosition(guess->cursor, base);
        return DecodeRest(SpanInputOver(table, self, set), self, set, reader, kept, guess->out);
    }
    if (!Emit(bridge, bridged, StreamBit(set, reader.position)))
        return false;
    uint8_t* const begin = set.output.data();
    return DecodeRest(SpanInputOver(table, self, set), self, set, reader, begin, begin);
}

// In turn: decodes exactly from the reader's position to the end of the
// block, the fast loop wherever it may run, after the output from `from` to
// `out` not yet written, and writes as the output fills. The guess stops a
// few code words short of the block's end: written on their own, they took
// a write call of a few bytes a block. False once the work has stopped.
template <class Table>
bool StreamDecoder::DecodeRest(const SpanInput<Table>& run, Worker& self, BlockSet& set,
                               ExactReader& reader, uint8_t* from, uint8_t* out)
{
    uint8_t* const begin = set.output.data();
    uint8_t* const limit = begin + set.output.size();
    for (;;)
    {
        const uint32_t left = m_remaining - uint32_t(out - from);
        if (left == 0)
            break;
        if (reader.base + reader.position / 8 <= run.inLast)
        {
            Span span = {CursorAt(reader.base, reader.position), out, limit, left, false};
            DecodeSpan(span, run, self.scratch);
            out = span.out;
            reader.position = BitPosition(span.cursor, reader.base);
        }
        if (size_t(limit - out) < kOutputMargin)
        {
            if (!Emit(from, size_t(out - from), StreamBit(set, reader.position)))
                return false;
            from = begin;
            out = begin;
            continue;
        }
        if (out - from == m_remaining)
            break;
        // A code word too long for the fast loop, or one near the end of
        // the block, which may run on into the next.
        uint32_t index;
        if (!reader.DecodeValue(index))
            return Emit(from, size_t(out - from), StreamBit(set, reader.position)) &&
                   KeepCarry(reader);
        *out++ = Lookup(index);
    }
    return Emit(from, size_t(out - from), StreamBit(set, reader.position));
}

// In turn: writes what the count still takes of `size` bytes; false, having
// stopped the work, once the count is reached or a write failed.
bool StreamDecoder::Emit(const uint8_t* data, size_t size, uint64_t endBit)
{
    const size_t kept = std::min(size, size_t(m_remaining));
    // Every caller stops at the count, so where the last code word kept ends
    // is where `data`'s end.
    assert(kept == size);
    if (kept != 0 && !m_output->Write(data, kept))
    {
        m_pool.Stop(golomb::Status::WriteError);
        return false;
    }
    m_remaining -= uint32_t(kept);
    m_written += kept;
    if (m_remaining != 0)
        return true;
    m_endBit = endBit;
    m_pool.Stop(golomb::Status::Complete);
    return false;
}

// In turn: keeps the bytes from the reader's position to the end of the block
// for the next one.
bool StreamDecoder::KeepCarry(const ExactReader& reader)
{
    const uint8_t* const from = reader.base + reader.position / 8;
    m_carry.size = int(reader.end / 8 - reader.position / 8);
    // The reader stops only inside a code word's zero-bit and remainder,
    // fewer than 8 bits after its counted ones: one byte at most is left.
    assert(m_carry.size >= 0 && size_t(m_carry.size) <= sizeof m_carry.bytes);
    static_assert(sizeof(Carry::bytes) <= BlockSet::kCarryRoom, "the carry goes before the block");
    std::memcpy(m_carry.bytes, from, size_t(m_carry.size));
    m_carry.bit = int(reader.position % 8);
    m_carry.pendingOnes = reader.pendingOnes;
    return true;
}

template golomb::Status StreamDecoder::DecodeAll(const NarrowTable&);
template golomb::Status StreamDecoder::DecodeAll(const WideTable&);

} // namespace golomb::detail
