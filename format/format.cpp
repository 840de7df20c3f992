#include "golomb/format.h"

#include "format/byte_order.h"
#include "format/header_bytes.h"

#include <algorithm>

namespace golomb
{

Status ReadHeader(const uint8_t* data, size_t size, Header& header, size_t& headerBytes)
{
    headerBytes = kHeaderSize;
    if (size < kHeaderSize)
        return Status::Truncated;
    const size_t tableSize = size_t(data[1]) + 1;
    headerBytes = kHeaderSize + tableSize;
    if (size < headerBytes)
        return Status::Truncated;
    header.divisor = data[0];
    header.symbolCount = detail::LoadLittleEndian32(data + 2);
    header.table.assign(data + kHeaderSize, data + headerBytes);
    return Status::Complete;
}

std::vector<uint8_t> WriteHeader(const Header& header)
{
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

} // namespace golomb
