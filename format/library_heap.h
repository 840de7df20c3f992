#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace golomb::detail
{

// An allocator a caller gave for a context or a call: the C interface's
// golomb_allocator, field for field.
struct HeapHooks
{
    void* (*alloc)(void* opaque, size_t size);
    void (*free)(void* opaque, void* address);
    void* opaque;
};

// Every byte the library takes comes from here: from the hooks of the
// innermost HeapScope on this thread, or from operator new where none is
// set. Each block remembers how it was taken, so it goes back the same way
// whichever thread frees it and whatever scope is set then. Blocks are
// aligned to `alignment`, at least as operator new aligns (16 bytes on
// 64-bit systems), which the hooks must do too. Throws std::bad_alloc.
void* HeapAllocate(size_t size, size_t alignment = alignof(std::max_align_t));
void HeapFree(void* address) noexcept;

// The hooks allocations on this thread take, or null for operator new.
const HeapHooks* CurrentHeapHooks();

// Sets the hooks this thread's allocations take until it ends. A helper
// thread takes the hooks of the run that set it working.
class HeapScope
{
public:
    explicit HeapScope(const HeapHooks* hooks);
    ~HeapScope();
    HeapScope(const HeapScope&) = delete;
    HeapScope& operator=(const HeapScope&) = delete;

private:
    const HeapHooks* m_previous;
};

// A base for every class the library makes with new.
struct HeapObject
{
    static void* operator new(size_t size) { return HeapAllocate(size); }
    static void* operator new(size_t size, std::align_val_t alignment)
    {
        return HeapAllocate(size, size_t(alignment));
    }
    static void operator delete(void* address) noexcept { HeapFree(address); }
    static void operator delete(void* address, std::align_val_t) noexcept { HeapFree(address); }
};

// The standard containers' allocator over the same heap. Stateless: a
// block knows its own way back.
template <class T> struct HeapAllocator
{
    typedef T value_type;
    HeapAllocator() = default;
    template <class U> HeapAllocator(const HeapAllocator<U>&) {}
    T* allocate(size_t count)
    {
        if (count > size_t(-1) / 2 / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(HeapAllocate(count * sizeof(T), alignof(T)));
    }
    void deallocate(T* address, size_t) noexcept { HeapFree(address); }
    template <class U> bool operator==(const HeapAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const HeapAllocator<U>&) const { return false; }
};

template <class T> using HeapVector = std::vector<T, HeapAllocator<T>>;

} // namespace golomb::detail
