#pragma once

#include "blocks/block_pool.h"
#include "blocks/block_set.h"
#include "blocks/buffer_sink.h"
#include "blocks/progress.h"
#include "blocks/shared_blocks.h"
#include "blocks/thread_team.h"
#include "decoder/code_word_table.h"
#include "decoder/one_word_table.h"
#include "decoder/vector_lanes.h"
#include "format/byte_buffer.h"
#include "format/library_heap.h"
#include "format/parsed_header.h"
#include "format/table_byte.h"
#include "golomb/format.h"

namespace golomb::detail
{

struct ExactReader;

// Restores one compressed stream: reads the header, the symbol table and the
// code stream from the input and writes one byte per code word to the output.
// It never opens, names or closes a file; the caller owns the source and
// the sink.
//
// Where more cores are free, several threads decode: each reads whole blocks
// of the input into a free buffer set and decodes a block as a guess from
// its first byte, not knowing yet where the code words before it end.
// In block order each block then learns the exact position from the block
// before, is decoded exactly until it lands on a boundary its guess decoded
// from, and the guess's output from there is written. Only that join, and
// the rare block whose guess never falls into step, is done one thread at a
// time.
class StreamDecoder : public HeapObject
{
public:
    StreamDecoder(golomb::Source* input, golomb::Sink* output);

    // Makes the decoder ready for another stream, from `input` into
    // `output`, keeping its settings and, for input of the same size class,
    // its buffers and workers: a decoder used again allocates nothing.
    void Restart(golomb::Source* input, golomb::Sink* output);

    // Decodes the whole stream. The output then holds exactly the symbols whose
    // code words were complete in the input.
    golomb::Status Decode();

    // Which lookup table the fast loop uses: chosen from a sample of the
    // stream when it is long (the default), or always one width, so that
    // tests can hold both to the same results.
    enum class Window
    {
        Sampled,
        Narrow,
        Wide,
        OneWord
    };
    void SetWindow(Window window) { m_window = window; }

    // Caps the bytes read as one block, so that tests can make a short stream
    // cross many blocks and both threads.
    void SetBlockLimit(size_t bytes) { m_blockLimit = bytes < m_blockSize ? bytes : m_blockSize; }

    // Reports symbols written against the symbol count, once per block.
    void SetProgress(const ProgressReport& progress) { m_progress = progress; }

    // The threads of the run, as ThreadTeam::Resolve takes them: 1 keeps it
    // on the calling thread, 0 (the default) takes one a core. A stream that
    // fits its first block is decoded on the calling thread whatever is set.
    void SetThreads(int threads) { m_threads = ThreadTeam::Resolve(threads); }

    // Whether the fast loop may run in vector lanes, where the processor
    // has them: false keeps it to the scalar loop, so that tests can hold
    // both to the same results.
    void SetVectorLanes(bool allowed) { m_inLanes = allowed && VectorLanesAvailable(); }

    // After a complete Decode: the stream's length, from its header to the
    // byte that holds the last bit of its last code word. Another stream
    // may follow there.
    uint64_t StreamBytes() const { return (m_endBit + 7) / 8; }
    // The bytes read from the input, those read ahead past the stream
    // included.
    uint64_t InputBytes() { return m_blocks.Total(); }
    // After a complete Decode: the bytes read past the stream's end, in
    // input order, so that the next stream can start with them.
    void TakeReadAhead(HeapVector<uint8_t>& into);

    // The bytes the decoder holds: itself, its buffers and tables.
    size_t MemoryBytes();

    // The header read, once Decode has read it.
    const ParsedHeader& GetHeader() const { return m_header; }

private:
    // What one thread keeps for the work it does on any block.
    struct Worker : HeapObject
    {
        explicit Worker(size_t guessRoom);
        // The next block's size: what will likely fit a guess's output, up
        // to `limit`.
        size_t NextBlockSize(size_t limit) const;

        SpanScratch scratch;
        size_t guessRoom;
        double bytesPerSymbol;
    };

    // The last byte of a block whose last code word did not end in it: it
    // goes in front of the next block, where the exact reader goes on. One
    // byte at most: the code word's ones are counted, and only its zero-bit
    // and fewer than 8 remainder bits can be left over.
    struct Carry
    {
        uint8_t bytes[1];
        int size;
        int bit; // where the reader stands in the first byte
        uint32_t pendingOnes;
    };

    bool ReadHeader();
    bool ReadHeaderByte(uint8_t& byte);
    // Reads the next block of up to `size` bytes into `set`, its pages
    // mapped first, or finds it in place; the bytes read, 0 at the end.
    size_t ReadBlock(BlockSet& set, size_t size, uint64_t& number);

    golomb::Status DecodeSymbols();
    golomb::Status DecodeShort();
    bool ChooseWideWindow();
    bool ChooseOneWord();
    template <class Table> golomb::Status DecodeAll(const Table& table);
    template <class Table> void DecodeBlocks(const Table& table, Worker& self, BlockSet* set);
    template <class Table>
    SpanInput<Table> SpanInputOver(const Table& table, Worker& self, BlockSet& set);
    template <class Table> void GuessBlock(const Table& table, Worker& self, BlockSet& set);
    WarmLines LinesToWarm(const Worker& self, size_t room);
    template <class Table> bool JoinBlock(const Table& table, Worker& self, BlockSet& set);
    template <class Table>
    bool DecodeRest(const SpanInput<Table>& run, Worker& self, BlockSet& set, ExactReader& reader,
                    uint8_t* from, uint8_t* out);
    // `endBit`: where in the stream the code words of `data` end.
    bool Emit(const uint8_t* data, size_t size, uint64_t endBit);
    // The stream bit of `position`, a bit of the set's input buffer.
    static uint64_t StreamBit(const BlockSet& set, uint64_t position)
    {
        return 8 * set.offset + position - 8 * BlockSet::kCarryRoom;
    }
    bool KeepCarry(const ExactReader& reader);

    uint8_t Lookup(uint32_t index) const { return TableByte(m_bytes, index); }

    golomb::Sink* m_output;
    BufferSink* m_outputBuffer; // m_output, where it is one
    SharedBlocks m_blocks;
    ParsedHeader m_header;
    uint32_t m_divisor;
    int32_t m_remainderBits;
    uint32_t m_symbolCount;

    // The first blocks are read into m_headerSet. m_readAt is where reading
    // stands in them: at the next header byte, and once the header is read,
    // at the first byte of the code stream, which is in block m_firstBlock.
    BlockSet* m_headerSet;
    const uint8_t* m_readAt;
    const uint8_t* m_readEnd;
    uint64_t m_firstBlock;
    int64_t m_inputLength; // as the source tells it, -1 when unknown
    size_t m_blockSize;    // of the buffers
    size_t m_blockLimit;

    // The table as a flat array, zero past its end: a lookup is one load.
    uint8_t m_bytes[golomb::kMaxTableSize];
    NarrowTable m_narrowTable;
    // Made only for a stream long enough to try it: four times the narrow
    // table's size, which a small call would otherwise allocate for nothing.
    std::unique_ptr<WideTable> m_wideTable;
    OneWordTable m_oneWordTable;
    bool m_oneWord; // the fast loop takes the stream's words one a lookup
    Window m_window;
    int m_threads;
    int m_runThreads; // of the decode under way
    bool m_inLanes;

    BlockPool<BlockSet> m_pool;
    HeapVector<std::unique_ptr<Worker>> m_workers; // one a thread
    ThreadTeam m_team;
    ProgressReport m_progress;

    // Touched only in turn.
    uint32_t m_remaining;
    Carry m_carry;
    uint64_t m_written;
    // Where the code words written so far end, once the count is reached;
    // before, where the header ends.
    uint64_t m_endBit;
};

} // namespace golomb::detail
