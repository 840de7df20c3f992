#pragma once

#include "decoder/golomb_format.h"
#include "encoder/bit_packer.h"
#include "encoder/code_table.h"
#include "encoder/encoding_plan.h"
#include "io/block_output.h"
#include "io/byte_buffer.h"
#include "io/helper_thread.h"
#include "io/progress.h"
#include "io/work_share.h"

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
    CodecStatus CountBytes(ByteCounts& counts);
    void WriteHeader(const EncodingPlan& plan);
    CodecStatus EncodeSymbols(const EncodingPlan& plan);
    bool MakeRoom(BitPacker& packer);
    CodecStatus EncodeStretch(const CodeTable& codes, const wxUint8*& p, const wxUint8* end,
                              BitPacker& packer);
    bool AppendPacked(BitPacker& packer, const BitPacker& other);

    wxInputStream* m_input;
    BlockOutput m_output;
    ProgressReport m_progress;
    wxUint64 m_work; // twice the input length, when the stream knows it
    wxUint64 m_done; // input bytes read so far, both passes together
    // Where a second core is free, a helper takes a share of every input
    // block, in both passes.
    HelperThread m_helper;
    ByteBuffer m_helperOutput;
};
