#pragma once

#include "format/library_heap.h"
#include "format/parsed_header.h"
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

// Whether `allocator` may be taken: NULL, or both its functions.
inline bool ValidAllocator(const golomb_allocator* allocator)
{
    return !allocator || (allocator->alloc && allocator->free);
}

// An allocator as the heap takes it; empty for NULL.
inline HeapHooks HooksOf(const golomb_allocator* allocator)
{
    return allocator ? HeapHooks{allocator->alloc, allocator->free, allocator->opaque}
                     : HeapHooks();
}

// The heap of a context: the allocator it was made with, copied, or none
// for operator new. Every call on the context takes its memory there.
struct ContextHeap : HeapObject
{
    explicit ContextHeap(const golomb_allocator* allocator)
        : hooks(HooksOf(allocator)), hooked(allocator != nullptr)
    {
    }
    const HeapHooks* Hooks() const { return hooked ? &hooks : nullptr; }

    HeapHooks hooks;
    bool hooked;
};

// Creates a context on `allocator`'s heap (NULL for operator new), itself
// and all it holds; null, whatever the constructor threw, when it fails.
template <class Context, class... Arguments>
Context* NewContext(const golomb_allocator* allocator, Arguments&&... arguments) noexcept
{
    if (!ValidAllocator(allocator))
        return nullptr;
    const HeapHooks hooks = HooksOf(allocator);
    const HeapScope scope(allocator ? &hooks : nullptr);
    try
    {
        return new Context(allocator, std::forward<Arguments>(arguments)...);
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

// A header as the C interface gives it.
inline void CopyHeader(const ParsedHeader& from, golomb_header& to)
{
    static_assert(sizeof to.table == sizeof from.table, "both hold the largest table");
    to.divisor = from.divisor;
    to.table_size = from.tableSize;
    std::memcpy(to.table, from.table, sizeof to.table);
    to.symbol_count = from.symbolCount;
}

} // namespace golomb::detail
