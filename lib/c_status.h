#pragma once

#include "golomb/format.h"
#include <golomb.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

namespace golomb::detail
{

// The C statuses start with the C++ ones, in the same order, so that a C
// status a streaming call returns is the C++ one as it stands.
static_assert(int(GOLOMB_TRUNCATED) == int(golomb::Status::Truncated) &&
                  int(GOLOMB_INPUT_CHANGED) == int(golomb::Status::InputChanged),
              "the C and C++ statuses share their first values");

// Between the C++ status and the C one, which has more values.
inline golomb_status ToC(golomb::Status status)
{
    switch (status)
    {
    case golomb::Status::Complete:
        return GOLOMB_COMPLETE;
    case golomb::Status::Truncated:
        return GOLOMB_TRUNCATED;
    case golomb::Status::ReadError:
        return GOLOMB_READ_ERROR;
    case golomb::Status::WriteError:
        return GOLOMB_WRITE_ERROR;
    case golomb::Status::TooLarge:
        return GOLOMB_TOO_LARGE;
    case golomb::Status::InputChanged:
        return GOLOMB_INPUT_CHANGED;
    }
    return GOLOMB_READ_ERROR;
}

// Runs `work`, which returns a golomb_status, so that nothing is thrown
// across the C interface: the library itself throws only for memory and
// threads it could not have.
template <class Work> golomb_status Guarded(Work work) noexcept
{
    try
    {
        return work();
    }
    catch (const std::bad_alloc&)
    {
        return GOLOMB_OUT_OF_MEMORY;
    }
    catch (const std::system_error&)
    {
        return GOLOMB_OUT_OF_MEMORY;
    }
    catch (...)
    {
        return GOLOMB_READ_ERROR;
    }
}

// Creates a context; null, whatever the constructor threw, when it fails.
template <class Context, class... Arguments> Context* NewContext(Arguments&&... arguments) noexcept
{
    try
    {
        return new Context(std::forward<Arguments>(arguments)...);
    }
    catch (...)
    {
        return nullptr;
    }
}

// The rules every call holds its arguments to: a buffer may be null only
// when empty, a position may not pass its buffer's end.
inline bool ValidBuffer(const void* data, size_t size)
{
    return data || size == 0;
}

// Reserved fields, which a later version may give meaning: this one takes
// only structs that leave them empty.
template <size_t N> bool Unused(void* const (&reserved)[N])
{
    return std::all_of(reserved, reserved + N, [](const void* field) { return !field; });
}

inline bool ValidIn(const golomb_in* in)
{
    return in && in->pos <= in->size && ValidBuffer(in->src, in->size);
}

inline bool ValidOut(const golomb_out* out)
{
    return out && out->pos <= out->size && ValidBuffer(out->dst, out->size);
}

// A header as the C interface gives it: the table in a fixed array.
inline void CopyHeader(const golomb::Header& from, golomb_header& to)
{
    to.divisor = from.divisor;
    to.table_size = uint16_t(from.table.size());
    std::memset(to.table, 0, sizeof to.table);
    // A stream cut inside its header has no table yet.
    if (!from.table.empty())
        std::memcpy(to.table, from.table.data(), std::min(from.table.size(), sizeof to.table));
    to.symbol_count = from.symbolCount;
}

} // namespace golomb::detail
