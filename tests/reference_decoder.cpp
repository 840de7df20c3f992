/*
 * Decodes a whole file held in memory: a six-byte header, a table of symbols, then code words read
 * bit by bit, highest bit first. A file that ends too early gives a result with complete false and
 * the symbols decoded until then.
 */
#include "tests/reference_decoder.h"

namespace
{
class BitSource
{
public:
    BitSource(const Bytes& file, std::size_t start) : m_file(file), m_bit(start * 8) {}

    // The next bit, or -1 past the end of the file.
    int Next()
    {
        if (m_bit >= m_file.size() * 8)
            return -1;
        const int bit = (m_file[m_bit / 8] >> (7 - m_bit % 8)) & 1;
        ++m_bit;
        return bit;
    }

    // The bytes up to the one the last bit read is in.
    std::size_t BytesUsed() const { return (m_bit + 7) / 8; }

private:
    const Bytes& m_file;
    std::size_t m_bit;
};
} // namespace

ReferenceResult ReferenceDecode(const Bytes& file)
{
    ReferenceResult result{Bytes(), false, 0};
    if (file.size() < 6)
        return result;
    const std::uint32_t divisor = file[0];
    const std::size_t tableSize = std::size_t(file[1]) + 1;
    // The count is little-endian; the casts keep a top byte of 128 or more from shifting into an
    // int's sign.
    const std::uint32_t count = file[2] | std::uint32_t(file[3]) << 8 |
                                std::uint32_t(file[4]) << 16 | std::uint32_t(file[5]) << 24;
    if (file.size() < 6 + tableSize)
        return result;
    // The least width with 2^width >= divisor: 3 for 5, 0 for 1.
    int width = 0;
    while ((1u << width) < divisor)
        ++width;

    BitSource bits(file, 6 + tableSize);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::uint32_t quotient = 0;
        int bit;
        while ((bit = bits.Next()) == 1)
            ++quotient;
        if (bit < 0)
            return result;
        std::uint32_t remainder = 0;
        for (int n = 0; n < width; ++n)
        {
            if ((bit = bits.Next()) < 0)
                return result;
            remainder = remainder << 1 | std::uint32_t(bit);
        }
        const std::uint32_t index = quotient * divisor + remainder;
        result.output.push_back(index < tableSize ? file[6 + index] : 0);
    }
    result.complete = true;
    // Counted from the start of the file, header and table included.
    result.streamBytes = bits.BytesUsed();
    return result;
}
