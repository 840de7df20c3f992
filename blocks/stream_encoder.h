#pragma once

#include "blocks/block_pool.h"
#include "blocks/block_size.h"
#include "blocks/ordered_output.h"
#include "blocks/progress.h"
#include "blocks/shared_blocks.h"
#include "blocks/thread_team.h"
#include "encoder/block_phases.h"
#include "encoder/code_table.h"
#include "encoder/encoding_plan.h"
#include "format/byte_buffer.h"
#include "format/library_heap.h"
#include "golomb/format.h"
#include "golomb/stream.h"

#include <memory>
#include <vector>

namespace golomb::detail
{

// Writes the smallest compressed stream the format allows for one input. It
// reads the input twice, counting bytes and then coding them, so memory stays
// constant whatever the input size; the source must be able to rewind.
// It never opens, names or closes a file.
//
// The file holds exactly the bytes the first pass counted: a second pass that
// finds fewer of them, or other byte counts, is InputChanged, and bytes added
// to the input after the first pass are not read.
class StreamEncoder : public HeapObject
{
public:
    explicit StreamEncoder(golomb::Source* input);

    // Makes the encoder ready for another input, keeping its settings and,
    // for input of the same size class, its buffers and tables: an encoder
    // used again allocates nothing.
    void Restart(golomb::Source* input);

    // The bytes the encoder holds: itself, its buffers and tables.
    size_t MemoryBytes();

    // Both passes: Count, then Write.
    golomb::Status Encode(golomb::Sink* output);
    // The first pass: counts the input and plans the file. Nothing is
    // written, so a caller may open the output only after it.
    golomb::Status Count();
    // The bytes Count found: what the file will hold.
    uint64_t InputBytes() const { return m_done; }
    // The table and divisor Count chose; null before it completed.
    const EncodingPlan* Plan() const { return m_planned ? m_plan.get() : nullptr; }
    // The second pass: writes the file that Count planned.
    golomb::Status Write(golomb::Sink* output);

    // Reports input bytes read over both passes against twice the input
    // length, once per block.
    void SetProgress(const ProgressReport& progress) { m_progress = progress; }

    // The threads of the run, as ThreadTeam::Resolve takes them: 1 keeps it
    // on the calling thread, 0 (the default) takes one a core. An input of
    // one block is coded on the calling thread whatever is set.
    void SetThreads(int threads) { m_threads = ThreadTeam::Resolve(threads); }

    // Codes through the pair table whatever the input's length, so that
    // tests and fuzzing reach the fast loop with short inputs.
    void SetAlwaysPairs(bool always) { m_alwaysPairs = always; }

private:
    // A block of input and its code words, kept until the block's turn.
    struct CodeSet : HeapObject
    {
        explicit CodeSet(size_t blockSize);
        ByteBuffer block; // for a block that is not read in place
        ByteBuffer code;
        uint64_t turn;
        const uint8_t* begin; // the block, in `block` or in place
        const uint8_t* next;  // the first byte not yet coded
        const uint8_t* end;
        int phase;       // placeholder bits before the code words in `code`
        uint64_t bits;   // in `code`, placeholders included
        ByteTally tally; // of the bytes coded so far
    };

    // What one thread counts in the first pass.
    struct Tally
    {
        ByteCounts bytes;
    };

    int Threads();
    void CountBlocks(SharedBlocks& blocks, ByteCounts& counts, const ProgressReport& progress);
    bool WriteHeader(const EncodingPlan& plan);
    golomb::Status EncodeSymbols(const EncodingPlan& plan);
    void EncodeBlocks(const CodeTable& codes, SharedBlocks& blocks);
    // Reads the next block from `blocks` into the set, its pages mapped
    // first, or finds it in place; the bytes read, 0 at the end, from
    // set.begin.
    size_t ReadBlock(SharedBlocks& blocks, CodeSet& set, uint64_t& number);
    bool CodeSome(const CodeTable& codes, CodeSet& set, int phase);
    bool JoinBlock(const CodeTable& codes, CodeSet& set);

    golomb::Source* m_input;
    int64_t m_length; // as the source states it, or -1
    int m_threads;
    bool m_alwaysPairs;
    OrderedOutput m_output;
    HeapVector<Tally> m_tallies; // one a thread
    ByteCounts m_counts;         // of the first pass
    ByteCounts m_coded;          // of the second pass; only touched in turn
    // Made by the first Count, planned again in place by the next.
    std::unique_ptr<EncodingPlan> m_plan;
    bool m_planned; // by the latest Count
    std::unique_ptr<CodeTable> m_codes;
    ProgressReport m_progress;
    uint64_t m_work; // twice the input length, when the stream knows it
    uint64_t m_done; // input bytes counted in the first pass
    // Where more cores are free, helpers read and work on blocks of their
    // own, in both passes.
    ThreadTeam m_team;
    size_t m_blockSize; // of the buffers
    BlockPool<CodeSet> m_pool;
    BlockPhases m_phases;
};

} // namespace golomb::detail
