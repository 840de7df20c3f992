/*
 * Decodes one wx stream into another and keeps the header's table.
 */
#include "wxio/golomb_decoder.h"

GolombDecoder::GolombDecoder(wxInputStream* input, wxOutputStream* output)
    : m_input(input), m_output(output), m_decoder(&m_input, &m_output)
{
}

golomb::Status GolombDecoder::Decode()
{
    const golomb::Status status = m_decoder.Decode();
    // Copied whatever the status, so check that before relying on m_symbols.
    const std::vector<uint8_t>& table = m_decoder.GetHeader().table;
    for (uint32_t index = 0; index < table.size(); ++index)
        m_symbols[index] = table[index];
    return status;
}
