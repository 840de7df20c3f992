#pragma once

#include <cstdint>
#include <cstring>

namespace golomb::detail
{

// The code stream is read and written most significant bit first, so 64-bit
// words of it are big-endian; pairs of input bytes are looked up as
// little-endian 16-bit numbers.
inline uint64_t LoadBigEndian64(const uint8_t* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

inline void StoreBigEndian64(uint8_t* p, uint64_t word)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    std::memcpy(p, &word, sizeof word);
}

inline uint16_t LoadLittleEndian16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// The header's symbol count.
inline uint32_t LoadLittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace golomb::detail
