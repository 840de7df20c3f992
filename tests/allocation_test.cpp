// Holds the calls that promise to allocate nothing to that. The count is of
// every operator new in the process, so this test has a binary of its own.
#include <golomb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace
{
std::atomic<long> g_allocations(0);

void* Allocate(std::size_t size, std::size_t alignment)
{
    ++g_allocations;
    // aligned_alloc takes sizes that are multiples of the alignment.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    if (void* memory = std::aligned_alloc(alignment, rounded ? rounded : alignment))
        return memory;
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept
{
    try
    {
        return Allocate(size, alignment);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
} // namespace

// Every form is replaced, so that nothing reaches a sanitizer's allocator
// from one side and this file's from the other.
void* operator new(std::size_t size)
{
    return Allocate(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size)
{
    return Allocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return Allocate(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return Allocate(size, std::size_t(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, std::size_t(alignment));
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

TEST(AllocationTest, ReusedDecoderAllocatesNothingAfterItsFirstStream)
{
    const std::string text = "Small calls come from record readers and network buffers: each holds "
                             "a few lines of text like this.";
    const struct
    {
        const char* name;
        size_t size;
    } cases[] = {{"100 bytes", 100}, {"one byte", 1}, {"nothing", 0}};
    for (const auto& c : cases)
    {
        std::vector<uint8_t> packed(512);
        size_t packedSize = 0;
        ASSERT_EQ(golomb_encode(text.data(), c.size, packed.data(), packed.size(), &packedSize),
                  GOLOMB_COMPLETE);
        // The count sees the library's own allocations.
        const long created = g_allocations;
        golomb_decoder* const decoder = golomb_decoder_create();
        ASSERT_NE(decoder, nullptr);
        ASSERT_GT(g_allocations, created);
        uint8_t out[128];
        long before = 0;
        for (int call = 0; call < 50; ++call)
        {
            // Each call decodes the stream again: the decoder starts a new
            // one after the last ended.
            if (call == 1)
                before = g_allocations;
            golomb_in in = {packed.data(), packedSize, 0};
            golomb_out room = {out, sizeof out, 0};
            ASSERT_EQ(golomb_decoder_run(decoder, &in, &room, 1), GOLOMB_COMPLETE) << c.name;
            ASSERT_EQ(room.pos, c.size) << c.name;
        }
        EXPECT_EQ(g_allocations - before, 0) << c.name;
        golomb_decoder_free(decoder);
    }
}
