#pragma once

#include "decoder/golomb_format.h"
#include "encoder/block_phases.h"
#include "encoder/code_table.h"
#include "encoder/encoding_plan.h"
#include "encoder/ordered_output.h"
#include "io/block_pool.h"
#include "io/byte_buffer.h"
#include "io/helper_thread.h"
#include "io/progress.h"
#include "io/shared_blocks.h"

#include <wx/stream.h>

// Writes the smallest compressed stream the format allows for one input. It
// reads the input twice, counting bytes and then coding them, so memory stays
// constant whatever the input size; the input stream must be able to seek
// back to its start. It never opens, names or closes a file.
class GolombEncoder
{
public:
    GolombEncoder(wxInputStream* input, wxOutputStream* output);

    CodecStatus Encode();

    // Reports input bytes read over both passes against twice the input
    // length, once per block.
    void SetProgress(const ProgressReport& progress) { m_progress = progress; }

private:
    // A block of input and its code words, kept until the block's turn.
    struct CodeSet
    {
        CodeSet();
        ByteBuffer block;
        ByteBuffer code;
        wxUint64 turn;
        const wxUint8* next; // the first byte not yet coded
        const wxUint8* end;
        int phase;     // placeholder bits before the code words in `code`
        wxUint64 bits; // in `code`, placeholders included
    };

    bool Helping() const;
    CodecStatus CountBytes(ByteCounts& counts);
    void CountBlocks(SharedBlocks& blocks, ByteCounts& counts, const ProgressReport& progress);
    bool WriteHeader(const EncodingPlan& plan);
    CodecStatus EncodeSymbols(const EncodingPlan& plan);
    void EncodeBlocks(const CodeTable& codes, SharedBlocks& blocks, const ProgressReport& progress);
    bool CodeSome(const CodeTable& codes, CodeSet& set, int phase);
    bool JoinBlock(const CodeTable& codes, CodeSet& set);

    wxInputStream* m_input;
    OrderedOutput m_output;
    ProgressReport m_progress;
    wxUint64 m_work; // twice the input length, when the stream knows it
    wxUint64 m_done; // input bytes counted in the first pass
    // Where a second core is free, a helper reads and works on blocks of its
    // own, in both passes.
    HelperThread m_helper;
    BlockPool<CodeSet> m_pool;
    BlockPhases m_phases;
};
