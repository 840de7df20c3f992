// Holds the calls that promise to allocate nothing to that, and every call
// to freeing all it took when an allocation fails. The count is of every
// operator new in the process, so this test has a binary of its own.
#include "tests/c_memory_reader.h"

#include <golomb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace
{
// Numbers every attempt from the start of the process, the failed one included, and never goes
// down, so tests compare two readings of it. It is atomic because helper threads allocate as well.
// All three counters are initialized at compile time, so an operator new called from another
// static initializer already finds them set.
std::atomic<long> g_allocations(0);
// Allocations not yet freed.
std::atomic<long> g_live(0);
// The allocation that fails, counted as g_allocations counts; none at -1.
std::atomic<long> g_failing(-1);

// Serves all the operator new forms. The rounding works in whole multiples: a size of 20 at
// alignment 16 gives 35 / 16 = 2, so 32 bytes. A failure is thrown before g_live is raised, so
// g_live counts only memory that was really handed out.
void* Allocate(std::size_t size, std::size_t alignment)
{
    // The test is for equality, so one single allocation fails and those after it succeed again,
    // which lets the code under test go on allocating while it cleans up. The count is at least 1
    // here, so -1 never matches.
    if (++g_allocations == g_failing)
        throw std::bad_alloc();
    // aligned_alloc takes sizes that are multiples of the alignment.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    // A size of 0 rounds to 0, and operator new may not return null for it, so it takes one unit
    // of the alignment instead.
    if (void* memory = std::aligned_alloc(alignment, rounded ? rounded : alignment))
    {
        ++g_live;
        return memory;
    }
    throw std::bad_alloc();
}

// Serves all the operator delete forms, since std::free takes memory from aligned_alloc whatever
// its alignment was. Deleting null is legal and was never counted, so it must not lower g_live.
void Free(void* memory) noexcept
{
    if (memory)
        --g_live;
    std::free(memory);
}

// The nothrow forms are noexcept, so a bad_alloc that left them would end the process. Going
// through Allocate keeps them in the same numbering, so g_failing can strike a nothrow allocation
// too.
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
// The language picks the align_val_t forms for types aligned more strictly than plain new
// provides, and the alignment is then a power of two.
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
    Free(memory);
}
void operator delete[](void* memory) noexcept
{
    Free(memory);
}
// The sized and aligned forms drop their extra arguments, because std::free needs only the
// address.
void operator delete(void* memory, std::size_t) noexcept
{
    Free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    Free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
    Free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    Free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    Free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    Free(memory);
}
// The nothrow forms of delete are called by the language when a constructor throws after a nothrow
// new. Without them that memory would bypass g_live.
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    Free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    Free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    Free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    Free(memory);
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
        // Guards the zero checked below: were the library's allocations not to reach the operators
        // replaced here, that check would pass without having measured anything.
        ASSERT_GT(g_allocations, created);
        uint8_t out[128];
        long before = 0;
        // Call 0 may allocate whatever the decoder wants to keep. The count is read as call 1
        // begins, so the 49 calls after the first are measured together, with no reset between
        // them.
        for (int call = 0; call < 50; ++call)
        {
            // Each call decodes the stream again: the decoder starts a new
            // one after the last ended.
            if (call == 1)
                before = g_allocations;
            // The run moves both positions, so each call needs fresh structures that start at 0.
            // The final 1 says that no input follows.
            golomb_in in = {packed.data(), packedSize, 0};
            golomb_out room = {out, sizeof out, 0};
            ASSERT_EQ(golomb_decoder_run(decoder, &in, &room, 1), GOLOMB_COMPLETE) << c.name;
            ASSERT_EQ(room.pos, c.size) << c.name;
        }
        EXPECT_EQ(g_allocations - before, 0) << c.name;
        golomb_decoder_free(decoder);
    }
}

// The one-shot calls on reusable contexts: after the first call of a size
// class, others of that class allocate nothing, on one block or many.
TEST(AllocationTest, ReusedOneShotCallsAllocateNothingAfterTheirFirst)
{
    const std::string line = "A service decoding many buffers of one size pays for memory once.\n";
    // The first two sizes stay under one block of 128 KiB, and the last, 3 MiB, spans many. Each
    // size gets contexts of its own, so that none profits from memory kept for another size.
    for (const size_t size : {size_t(3000), size_t(100000), size_t(3) << 20})
    {
        std::vector<std::vector<uint8_t>> texts, packed;
        for (int variant = 0; variant < 3; ++variant)
        {
            std::vector<uint8_t> text;
            while (text.size() < size)
                text.insert(text.end(), line.begin(), line.end());
            // The variants differ slightly in length, so reuse is tried on streams that are alike
            // but not equal: for 3000 the lengths are 3000, 2993 and 2986. The loop above may
            // overshoot by part of a line, which this cuts off.
            text.resize(size - size_t(variant) * 7);
            // Gives each variant a byte of its own in the middle, A, B or C. The index is in range
            // for the shortest variant too.
            text[size / 2] = uint8_t('A' + variant);
            std::vector<uint8_t> stream(golomb_encode_bound(text.size()));
            size_t streamSize = 0;
            ASSERT_EQ(
                golomb_encode(text.data(), text.size(), stream.data(), stream.size(), &streamSize),
                GOLOMB_COMPLETE);
            stream.resize(streamSize);
            packed.push_back(stream);
            texts.push_back(text);
        }
        golomb_decoder* const decoder = golomb_decoder_create();
        golomb_encoder* const encoder = golomb_encoder_create();
        ASSERT_TRUE(decoder && encoder);
        // One buffer takes both the decoded text and the encoded stream, so it is sized by the
        // bound for the longest variant.
        std::vector<uint8_t> out(golomb_encode_bound(size));
        const size_t before = golomb_decoder_size(decoder);
        const size_t encoderBefore = golomb_encoder_size(encoder);
        long allocations = 0;
        // Call 0 takes variant 0, the longest, so the memory made then is enough for the shorter
        // ones. Calls 1 to 5 take variants 1, 2, 0, 1 and 2, and must find all they need already
        // there.
        for (int call = 0; call < 6; ++call)
        {
            if (call == 1)
                allocations = g_allocations;
            const std::vector<uint8_t>& stream = packed[size_t(call) % packed.size()];
            size_t restored = 0;
            size_t used = 0;
            ASSERT_EQ(golomb_decoder_decode(decoder, stream.data(), stream.size(), out.data(),
                                            out.size(), &restored, &used),
                      GOLOMB_COMPLETE)
                << size;
            EXPECT_EQ(used, stream.size()) << size;
            // The remainder is taken first, then multiplied: call 4 uses variant 4 % 3 = 1, so 7
            // bytes fewer than size are expected.
            EXPECT_EQ(restored, size - size_t(call) % packed.size() * 7) << size;
            const std::vector<uint8_t>& text = texts[size_t(call) % texts.size()];
            size_t written = 0;
            ASSERT_EQ(golomb_encoder_encode(encoder, text.data(), text.size(), out.data(),
                                            out.size(), &written),
                      GOLOMB_COMPLETE)
                << size;
            // The stream at this index was made by golomb_encode from the same text, so the reused
            // encoder must reach the same length.
            EXPECT_EQ(written, stream.size()) << size;
        }
        EXPECT_EQ(g_allocations - allocations, 0) << size;
        EXPECT_GT(golomb_encoder_size(encoder), encoderBefore) << size;
        // The limit bites at the largest size: a context that kept a copy of the 3 MiB input would
        // exceed 2 MiB.
        EXPECT_LT(golomb_encoder_size(encoder), size_t(2) << 20) << size;
        golomb_encoder_free(encoder);
        // What it keeps is told, and bounded by its blocks, not by the input.
        EXPECT_GT(golomb_decoder_size(decoder), before) << size;
        EXPECT_LT(golomb_decoder_size(decoder), size_t(2) << 20) << size;
        golomb_decoder_free(decoder);
    }
}

namespace
{
// An allocator that counts what it gives and takes back, and fails its
// Nth allocation when told to. Called from any thread of a run.
struct CountingAllocator
{
    // Counts attempts, the refused one included, while live counts only blocks handed out. Both
    // are atomic because several threads of a run may call the hooks at once.
    std::atomic<long> made{0};
    std::atomic<long> live{0};
    // The number of the attempt to refuse, counted from 1; -1 refuses none. It is a plain long
    // because it is set before the run starts and only read during it.
    long failing = -1;

    // The lambdas capture nothing, which is what lets them convert to C function pointers, so they
    // find their counters through opaque. The result points at this object, which must therefore
    // stay in place and outlive every context made with the hooks.
    golomb_allocator Hooks()
    {
        golomb_allocator hooks;
        hooks.alloc = [](void* opaque, size_t size) -> void*
        {
            CountingAllocator& self = *static_cast<CountingAllocator*>(opaque);
            // Refuses by returning null, since this is a C callback and not operator new. The
            // refused attempt raises made but not live, so nothing is owed for it.
            if (++self.made == self.failing)
                return nullptr;
            void* const address = std::malloc(size);
            if (address)
                ++self.live;
            return address;
        };
        hooks.free = [](void* opaque, void* address)
        {
            --static_cast<CountingAllocator*>(opaque)->live;
            std::free(address);
        };
        hooks.opaque = this;
        return hooks;
    }
};

// Every entry point that allocates, each on data over one block of
// 128 KiB, so that the block layer's workers and the helpers of four
// threads are made. A call given an allocator takes it where the entry
// point has one: the contexts' create_with and the streaming options.
class AllocatingCalls
{
public:
    // Builds the inputs before any failure is armed. The text is at least 600 << 10 = 614,400
    // bytes, more than four blocks of 131,072.
    AllocatingCalls()
    {
        const std::string line =
            "Each allocation in turn fails, and all that was taken is freed.\n";
        while (m_text.size() < (600u << 10))
            m_text.insert(m_text.end(), line.begin(), line.end());
        m_packed.resize(golomb_encode_bound(m_text.size()));
        size_t packedSize = 0;
        EXPECT_EQ(golomb_encode(m_text.data(), m_text.size(), m_packed.data(), m_packed.size(),
                                &packedSize),
                  GOLOMB_COMPLETE);
        m_packed.resize(packedSize);
        // Large enough for either direction: the whole text when decoding, the whole stream when
        // encoding. A run must not end in GOLOMB_OUTPUT_FULL, which the tests would take for a
        // wrong status.
        m_out.resize(m_text.size() + m_packed.size());
        m_twice = m_packed;
        m_twice.insert(m_twice.end(), m_packed.begin(), m_packed.end());
    }

    // One scenario that can be run again and again. Where takesAllocator is false, run ignores its
    // argument, and the test of the caller's allocator skips the entry.
    struct Call
    {
        const char* name;
        bool takesAllocator;
        std::function<golomb_status(const golomb_allocator*)> run;
    };

    // The calls returned refer to this object's buffers, so it must outlive them, and they share
    // m_out, so they run one at a time. What a run allocates for itself counts like the library's
    // own: a vector made inside one that takes an allocator would fail the check that operator new
    // is not called.
    std::vector<Call> All()
    {
        // Captured by copy below, because this local is gone once All returns and the calls are
        // run after that.
        const auto options = [](const golomb_allocator* allocator)
        {
            golomb_options chosen = {};
            chosen.threads = 4;
            chosen.allocator = allocator;
            return chosen;
        };
        // These are references to members, so capturing them by reference stays valid after All
        // has returned.
        std::vector<uint8_t>& text = m_text;
        std::vector<uint8_t>& packed = m_packed;
        std::vector<uint8_t>& twice = m_twice;
        std::vector<uint8_t>& out = m_out;
        return {
            {"golomb_encode", false,
             [&](const golomb_allocator*)
             { return golomb_encode(text.data(), text.size(), out.data(), out.size(), nullptr); }},
            {"golomb_decode", false,
             [&](const golomb_allocator*) {
                 return golomb_decode(packed.data(), packed.size(), out.data(), out.size(), nullptr,
                                      nullptr);
             }},
            {"golomb_decode_stream on four threads", true,
             [&, options](const golomb_allocator* allocator)
             {
                 const CMemoryReader reader(packed);
                 const golomb_options chosen = options(allocator);
                 return golomb_decode_stream(reader.Reader(), CMemoryReader::Discard(), &chosen,
                                             nullptr);
             }},
            {"golomb_encode_stream on four threads", true,
             [&, options](const golomb_allocator* allocator)
             {
                 const CMemoryReader reader(text);
                 const golomb_options chosen = options(allocator);
                 return golomb_encode_stream(reader.Reader(), CMemoryReader::Discard(), &chosen,
                                             nullptr);
             }},
            {"golomb_joined_decoder on four threads", true,
             [&, options](const golomb_allocator* allocator)
             {
                 const CMemoryReader reader(twice);
                 const golomb_options chosen = options(allocator);
                 golomb_joined_decoder* const joined =
                     golomb_joined_decoder_create(reader.Reader(), &chosen);
                 // The options are valid, so a null is read as a failed allocation. The tests
                 // repeat a call for as long as it reports GOLOMB_OUT_OF_MEMORY, so a null for a
                 // lasting reason would keep them looping.
                 if (!joined)
                     return GOLOMB_OUT_OF_MEMORY;
                 golomb_status status = GOLOMB_COMPLETE;
                 // m_twice holds two streams. A failure ends the loop early, but the decoder is
                 // still freed below, as each path after a successful create must do.
                 for (int stream = 0; stream < 2 && status == GOLOMB_COMPLETE; ++stream)
                     status = golomb_joined_decoder_next(joined, CMemoryReader::Discard(), nullptr);
                 golomb_joined_decoder_free(joined);
                 return status;
             }},
            // The second one-shot call reuses what the first made.
            {"golomb_decoder_decode twice, then golomb_decoder_run", true,
             [&](const golomb_allocator* allocator)
             {
                 golomb_decoder* const decoder = golomb_decoder_create_with(allocator);
                 if (!decoder)
                     return GOLOMB_OUT_OF_MEMORY;
                 golomb_status status = GOLOMB_COMPLETE;
                 for (int call = 0; call < 2 && status == GOLOMB_COMPLETE; ++call)
                     status = golomb_decoder_decode(decoder, packed.data(), packed.size(),
                                                    out.data(), out.size(), nullptr, nullptr);
                 // The incremental run uses the same context after the one-shot calls, so failures
                 // also strike what it allocates on top of the memory they left.
                 golomb_in in = {packed.data(), packed.size(), 0};
                 golomb_out room = {out.data(), out.size(), 0};
                 if (status == GOLOMB_COMPLETE)
                     status = golomb_decoder_run(decoder, &in, &room, 1);
                 golomb_decoder_free(decoder);
                 return status;
             }},
            {"golomb_encoder_encode twice, then count and run", true,
             [&](const golomb_allocator* allocator)
             {
                 golomb_encoder* const encoder = golomb_encoder_create_with(allocator);
                 if (!encoder)
                     return GOLOMB_OUT_OF_MEMORY;
                 golomb_status status = GOLOMB_COMPLETE;
                 for (int call = 0; call < 2 && status == GOLOMB_COMPLETE; ++call)
                     status = golomb_encoder_encode(encoder, text.data(), text.size(), out.data(),
                                                    out.size(), nullptr);
                 // Counting comes before the run and over the same bytes, since the encoder
                 // refuses an input that differs from what was counted.
                 if (status == GOLOMB_COMPLETE)
                     status = golomb_encoder_count(encoder, text.data(), text.size());
                 golomb_in in = {text.data(), text.size(), 0};
                 golomb_out room = {out.data(), out.size(), 0};
                 if (status == GOLOMB_COMPLETE)
                     status = golomb_encoder_run(encoder, &in, &room, 1);
                 golomb_encoder_free(encoder);
                 return status;
             }},
        };
    }

private:
    std::vector<uint8_t> m_text;
    std::vector<uint8_t> m_packed;
    std::vector<uint8_t> m_twice;
    std::vector<uint8_t> m_out;
};
} // namespace

// Every call frees what it took when any one of its allocations fails: the
// first, the second, and so on until the call needs no more. A helper
// thread's, a worker's and a buffer's included.
TEST(AllocationTest, FailedAllocationsLeakNothing)
{
    AllocatingCalls calls;
    for (const AllocatingCalls::Call& c : calls.All())
    {
        // Starts as a failure only to enter the loop, which goes on until a run completes.
        golomb_status status = GOLOMB_OUT_OF_MEMORY;
        long failing = 1;
        for (; status == GOLOMB_OUT_OF_MEMORY; ++failing)
        {
            const long live = g_live;
            // Turns a number within the run into one of the whole process: with 100 allocations
            // made so far and failing at 3, number 103 fails. Nothing may allocate between this
            // line and the run, or the failure would strike elsewhere.
            g_failing = g_allocations + failing;
            status = c.run(nullptr);
            // Disarmed before the assertions. A run that completed may have stopped short of the
            // armed number, and a later allocation of the test itself would then fail in its
            // place.
            g_failing = -1;
            ASSERT_TRUE(status == GOLOMB_OUT_OF_MEMORY || status == GOLOMB_COMPLETE)
                << c.name << " with allocation " << failing << " failing: " << status;
            ASSERT_EQ(g_live, live)
                << c.name << " leaked with allocation " << failing << " failing";
        }
        // The loop raises failing once more after the run that completes. A call that allocates
        // nothing completes at 1 and leaves 2, so anything above 2 proves that at least one
        // failure was reported.
        EXPECT_GT(failing, 2) << c.name << " allocated nothing";
    }
}

// With an allocator given, every byte a context or a call takes comes from
// it and goes back to it, on every thread of a run, whether the call
// succeeds or one of its allocations fails; operator new is never called.
TEST(AllocationTest, TheCallersAllocatorTakesEveryAllocation)
{
    AllocatingCalls calls;
    for (const AllocatingCalls::Call& c : calls.All())
    {
        if (!c.takesAllocator)
            continue;
        CountingAllocator counting;
        // Made before the count is read. The library gets only a pointer to these hooks, so they
        // must last for the whole run.
        const golomb_allocator hooks = counting.Hooks();
        const long before = g_allocations;
        ASSERT_EQ(c.run(&hooks), GOLOMB_COMPLETE) << c.name;
        EXPECT_EQ(g_allocations - before, 0) << c.name << " called operator new";
        // Shows that the hooks were really used; otherwise live would be 0 simply because nothing
        // was ever taken.
        EXPECT_GT(counting.made, 2) << c.name;
        EXPECT_EQ(counting.live, 0) << c.name << " kept blocks of the allocator";
        golomb_status status = GOLOMB_OUT_OF_MEMORY;
        for (long failing = 1; status == GOLOMB_OUT_OF_MEMORY; ++failing)
        {
            // A new allocator each round starts its count at 0, so failing is used as it stands,
            // without the offset that the process-wide counter needs.
            CountingAllocator failingAllocator;
            failingAllocator.failing = failing;
            const golomb_allocator failingHooks = failingAllocator.Hooks();
            status = c.run(&failingHooks);
            ASSERT_TRUE(status == GOLOMB_OUT_OF_MEMORY || status == GOLOMB_COMPLETE)
                << c.name << " with allocation " << failing << " failing: " << status;
            ASSERT_EQ(failingAllocator.live, 0)
                << c.name << " leaked with allocation " << failing << " failing";
        }
    }
    // An allocator without both functions is refused.
    golomb_allocator half = {};
    half.alloc = [](void*, size_t) -> void* { return nullptr; };
    EXPECT_EQ(golomb_decoder_create_with(&half), nullptr);
    EXPECT_EQ(golomb_encoder_create_with(&half), nullptr);
    // The streaming call returns a status, so here the refusal shows as an argument error,
    // distinct from the GOLOMB_OUT_OF_MEMORY of a failed allocation.
    golomb_options options = {};
    options.allocator = &half;
    const std::vector<uint8_t> empty;
    const CMemoryReader reader(empty);
    EXPECT_EQ(golomb_decode_stream(reader.Reader(), CMemoryReader::Discard(), &options, nullptr),
              GOLOMB_INVALID_ARGUMENT);
}
