#include "format/library_heap.h"

#include <cstring>

namespace golomb::detail
{

namespace
{
thread_local const HeapHooks* t_hooks = nullptr;

// Right in front of every block: how to give it back.
struct Prefix
{
    void (*free)(void* opaque, void* address); // null: operator delete
    void* opaque;
    void* taken; // what alloc or operator new gave
};
const size_t kBaseAlignment = alignof(std::max_align_t);
} // namespace

void* HeapAllocate(size_t size, size_t alignment)
{
    if (alignment < kBaseAlignment)
        alignment = kBaseAlignment;
    // Room for the prefix in front, rounded to keep the block aligned, and
    // beyond the base alignment room to move the block up to its own.
    const size_t front = (sizeof(Prefix) + kBaseAlignment - 1) / kBaseAlignment * kBaseAlignment;
    const size_t extra = front + (alignment - kBaseAlignment);
    if (size > size_t(-1) - extra)
        throw std::bad_alloc();
    const HeapHooks* const hooks = t_hooks;
    void* const taken =
        hooks ? hooks->alloc(hooks->opaque, extra + size) : ::operator new(extra + size);
    if (!taken)
        throw std::bad_alloc();
    const uintptr_t first = reinterpret_cast<uintptr_t>(taken) + front;
    uint8_t* const block =
        reinterpret_cast<uint8_t*>((first + alignment - 1) / alignment * alignment);
    const Prefix prefix = {hooks ? hooks->free : nullptr, hooks ? hooks->opaque : nullptr, taken};
    std::memcpy(block - sizeof prefix, &prefix, sizeof prefix);
    return block;
}

void HeapFree(void* address) noexcept
{
    if (!address)
        return;
    Prefix prefix;
    std::memcpy(&prefix, static_cast<uint8_t*>(address) - sizeof prefix, sizeof prefix);
    if (prefix.free)
        prefix.free(prefix.opaque, prefix.taken);
    else
        ::operator delete(prefix.taken);
}

const HeapHooks* CurrentHeapHooks()
{
    return t_hooks;
}

HeapScope::HeapScope(const HeapHooks* hooks) : m_previous(t_hooks)
{
    t_hooks = hooks;
}

HeapScope::~HeapScope()
{
    t_hooks = m_previous;
}

} // namespace golomb::detail
