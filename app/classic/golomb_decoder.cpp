/*
 * Wraps the library's streaming decoder and keeps the header's symbol table for GetSymbols.
 */
#include "app/classic/golomb_decoder.h"

GolombDecoder::GolombDecoder(wxInputStream* input, wxOutputStream* output)
    : m_input(input), m_output(output)
{
}

golomb::Status GolombDecoder::Decode()
{
    golomb::Report report;
    const golomb::Status status = golomb::DecodeStream(m_input, m_output, m_options, &report);
    const std::vector<uint8_t>& table = report.header.table;
    // Copied whatever the status, so a failed run keeps what the report holds.
    for (uint32_t index = 0; index < table.size(); ++index)
        m_symbols[index] = table[index];
    return status;
}
