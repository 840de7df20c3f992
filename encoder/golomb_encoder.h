#pragma once

#include "decoder/golomb_format.h"
#include "encoder/encoding_plan.h"
#include "io/block_output.h"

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

private:
    CodecStatus CountBytes(ByteCounts& counts);
    bool WriteHeader(const EncodingPlan& plan);
    CodecStatus EncodeSymbols(const EncodingPlan& plan);

    wxInputStream* m_input;
    BlockOutput m_output;
};
