/*
 * Reduces each block's byte counts to residues modulo 8, then, once the code lengths are known,
 * sums code bits block by block into starting bit phases.
 */
#include "encoder/block_phases.h"

namespace golomb::detail
{

void BlockPhases::Record(uint64_t number, const ByteCounts& counts)
{
    Residues residues;
    for (int byte = 0; byte < 256; ++byte)
    {
        for (int bit = 0; bit < 3; ++bit)
            residues[bit][byte] = (counts[byte] >> bit) & 1;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Blocks may arrive in any order; a skipped number holds zero residues until recorded.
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
        // Stored before the block's own bits are added, so block 0 gets 0.
        m_phases[block] = uint8_t(phase);
        const Residues& residues = m_residues[block];
        for (int byte = 0; byte < 256; ++byte)
        {
            const unsigned count = unsigned(residues[0][byte]) | unsigned(residues[1][byte]) << 1 |
                                   unsigned(residues[2][byte]) << 2;
            // 11 occurrences leave residue 3: with a 5-bit code, 15 and 55 bits both give phase 7.
            phase += count * unsigned(codes.Length(uint8_t(byte)));
        }
        phase &= 7;
    }
    // The residues are of no further use; their memory stays for a coder
    // used again: 96 bytes a block.
    m_residues.clear();
}

} // namespace golomb::detail
