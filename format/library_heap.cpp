#include "format/library_heap.h"

#include <cstring>

namespace golomb::detail
{

namespace
{
thread_local const HeapHooks* t_hooks = nullptr;

// In front of every block: how to give it back. Its size keeps the block
// after it aligned as operator new aligns.
struct Prefix
{
    void (*free)(void* opaque, void* address); // null: operator delete
    void* opaque;
};
const size_t kPrefixSize = (sizeof(Prefix) + alignof(std::max_align_t) - 1) /
                           alignof(std::max_align_t) * alignof(std::max_align_t);
} // namespace

void* HeapAllocate(size_t size)
{
    if (size > size_t(-1) - kPrefixSize)
        throw std::bad_alloc();
    const HeapHooks* const hooks = t_hooks;
    void* const block = hooks ? hooks->alloc(hooks->opaque, kPrefixSize + size)
                              : ::operator new(kPrefixSize + size);
    if (!block)
        throw std::bad_alloc();
    const Prefix prefix = {hooks ? hooks->free : nullptr, hooks ? hooks->opaque : nullptr};
    std::memcpy(block, &prefix, sizeof prefix);
    return static_cast<uint8_t*>(block) + kPrefixSize;
}

void HeapFree(void* address) noexcept
{
    if (!address)
        return;
    void* const block = static_cast<uint8_t*>(address) - kPrefixSize;
    Prefix prefix;
    std::memcpy(&prefix, block, sizeof prefix);
    if (prefix.free)
        prefix.free(prefix.opaque, block);
    else
        ::operator delete(block);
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
