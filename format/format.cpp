/*
 * Converts between header bytes and the public Header. Reading goes through ParseHeader's
 * fixed-size struct and reaches the caller's Header only on success. Writing goes through
 * PutHeader into a buffer of the largest size, then trimmed.
 */
#include "golomb/format.h"

#include "format/byte_order.h"
#include "format/header_bytes.h"
#include "format/parsed_header.h"

#include <cstring>

#include <algorithm>

namespace golomb
{

Status ReadHeader(const uint8_t* data, size_t size, Header& header, size_t& headerBytes)
{
    detail::ParsedHeader parsed;
    const Status status = detail::ParseHeader(data, size, parsed, headerBytes);
    if (status == Status::Complete)
    {
        header.divisor = parsed.divisor;
        header.table.assign(parsed.table, parsed.table + parsed.tableSize);
        header.symbolCount = parsed.symbolCount;
    }
    return status;
}

std::vector<uint8_t> WriteHeader(const Header& header)
{
    // PutHeader stores the size less one in a byte, so 0 or 257 entries would wrap to a wrong
    // size.
    if (header.table.empty() || header.table.size() > kMaxTableSize)
        return std::vector<uint8_t>();
    std::vector<uint8_t> bytes(kMaxHeaderBytes);
    bytes.resize(detail::PutHeader(header.divisor, header.table.data(), header.table.size(),
                                   header.symbolCount, bytes.data()));
    return bytes;
}

int32_t RemainderBits(uint32_t divisor)
{
    int32_t width = 0;
    // Stops at the least width whose power of two reaches the divisor: 5 and 8 give 3, 0 and 1
    // give 0. Divisors above 2^31 reach width 32, which needs the 64-bit shift.
    while (divisor > (uint64_t(1) << width))
        ++width;
    return width;
}

bool FlatTable(const Header& header, uint8_t (&bytes)[kMaxTableSize])
{
    std::fill(bytes, bytes + kMaxTableSize, 0);
    if (header.table.empty() || header.table.size() > kMaxTableSize)
        return false;
    std::copy(header.table.begin(), header.table.end(), bytes);
    return true;
}

namespace detail
{
Status ParseHeader(const uint8_t* data, size_t size, ParsedHeader& header, size_t& headerBytes)
{
    std::memset(&header, 0, sizeof header);
    headerBytes = kHeaderSize;
    if (size < kHeaderSize)
        return Status::Truncated;
    const size_t tableSize = size_t(data[1]) + 1;
    // Now the exact need: a size byte of 255 gives 256 entries, so 262 bytes, reported even when
    // truncated.
    headerBytes = kHeaderSize + tableSize;
    if (size < headerBytes)
        return Status::Truncated;
    header.divisor = data[0];
    header.symbolCount = LoadLittleEndian32(data + 2);
    header.tableSize = uint16_t(tableSize);
    std::memcpy(header.table, data + kHeaderSize, tableSize);
    return Status::Complete;
}
} // namespace detail

} // namespace golomb
