#include "encoder/block_phases.h"

void BlockPhases::Record(wxUint64 number, const ByteCounts& counts)
{
    std::array<wxUint8, 256> residues;
    for (int byte = 0; byte < 256; ++byte)
        residues[byte] = wxUint8(counts[byte] & 7);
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
        m_phases[block] = wxUint8(phase);
        for (int byte = 0; byte < 256; ++byte)
            phase += unsigned(m_residues[block][byte]) * unsigned(codes.Length(wxUint8(byte)));
        phase &= 7;
    }
    // The residues are of no further use.
    std::vector<std::array<wxUint8, 256>>().swap(m_residues);
}
