#pragma once

#include "encoder/code_table.h"
#include "encoder/encoding_plan.h"

#include <cstddef>
#include <cstdint>

#include "format/library_heap.h"
#include <array>
#include <bitset>
#include <mutex>

namespace golomb::detail
{

// Where each block's code bits start within a byte, worked out before any
// block is coded: a block's code words then go into its buffer at that bit
// phase and join the bits before them without a shift. Only the count of
// each byte value modulo 8 matters for the phase, so the first pass keeps
// three bits a value, 96 bytes a block: 3 MiB for the largest input the
// format allows.
class BlockPhases
{
public:
    // Forgets every block, for another input; the memory stays.
    void Restart()
    {
        m_residues.clear();
        m_phases.clear();
    }

    // How often each byte value occurs in block `number`; from any thread.
    void Record(uint64_t number, const ByteCounts& counts);

    // Works out every recorded block's phase from the code lengths, once
    // all are recorded: the blocks follow the header, which is whole bytes.
    void Resolve(const CodeTable& codes);

    // The phase of block `number`, 0 to 7; 0 for a block never recorded.
    int PhaseOf(uint64_t number) const
    {
        return number < m_phases.size() ? m_phases[size_t(number)] : 0;
    }

private:
    // Bit k of each byte value's count, for k below 3.
    typedef std::array<std::bitset<256>, 3> Residues;

    std::mutex m_mutex;
    HeapVector<Residues> m_residues;
    HeapVector<uint8_t> m_phases;
};

} // namespace golomb::detail
