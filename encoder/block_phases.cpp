#include "encoder/block_phases.h"

void BlockPhases::Record(uint64_t number, const ByteCounts& counts)
{
    std::array<uint8_t, 256> residues;
    for (int byte = 0; byte < 256; ++byte)
        residues[byte] = uint8_t(counts[byte] & 7);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (number >= m_residues.size())
        m_residues.resize(size_t(number) + 1);
    m_residues[size_t(number)] = residues;
}

void BlockPhases::Resolve(const CodeTable& codes)
{
    m_phases.resize(m_residues.size());
    unsigned phase = 0;
    for (size_t block = 0; block < m_residues.size(); ++block)
    {
        m_phases[block] = uint8_t(phase);
        for (int byte = 0; byte < 256; ++byte)
            phase += unsigned(m_residues[block][byte]) * unsigned(codes.Length(uint8_t(byte)));
        phase &= 7;
    }
    // The residues are of no further use.
    std::vector<std::array<uint8_t, 256>>().swap(m_residues);
}
