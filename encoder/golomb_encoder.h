#pragma once

#include "decoder/golomb_format.h"
#include "encoder/code_table.h"
#include "encoder/encoding_plan.h"
#include "encoder/ordered_output.h"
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
    // What one thread reads into and codes into.
    struct Buffers
    {
        Buffers();
        ByteBuffer block;
        ByteBuffer code;
    };

    bool Helping() const;
    CodecStatus CountBytes(ByteCounts& counts);
    bool WriteHeader(const EncodingPlan& plan);
    CodecStatus EncodeSymbols(const EncodingPlan& plan);
    void EncodeBlocks(const CodeTable& codes, SharedBlocks& blocks, Buffers& buffers,
                      const ProgressReport& progress);
    bool EncodeBlock(const CodeTable& codes, const wxUint8* p, const wxUint8* end, ByteBuffer& code,
                     wxUint64 number);

    wxInputStream* m_input;
    OrderedOutput m_output;
    ProgressReport m_progress;
    wxUint64 m_work; // twice the input length, when the stream knows it
    wxUint64 m_done; // input bytes counted in the first pass
    // Where a second core is free, a helper reads and works on blocks of its
    // own, in both passes.
    HelperThread m_helper;
    Buffers m_own;
    Buffers m_helpers;
};
