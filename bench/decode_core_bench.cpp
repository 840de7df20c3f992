// The coding cores alone, on memory: no file system, no process start, no
// wx. Each data set is 16 MiB of bytes of a given shape, encoded once.
#include "golomb/golomb.h"
#include "lib/memory_io.h"

#include <golomb.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
typedef std::vector<uint8_t> Bytes;
const size_t kSize = 16 << 20;

// Byte ranks drawn with probability (1 - ratio) * ratio^k; ratio 0 gives
// uniform bytes.
Bytes MakeData(double ratio)
{
    std::mt19937 random(1);
    Bytes data(kSize);
    if (ratio == 0)
    {
        for (uint8_t& byte : data)
            byte = uint8_t(random());
        return data;
    }
    std::geometric_distribution<int> ranks(1 - ratio);
    for (uint8_t& byte : data)
        byte = uint8_t(ranks(random) * 41 + 7);
    return data;
}

// Counts the bytes and keeps none, so that the output costs no memory
// traffic.
class CountingSink : public golomb::Sink
{
public:
    bool Write(const uint8_t*, size_t size) override
    {
        m_count += size;
        return true;
    }

private:
    size_t m_count = 0;
};

void DecodeCore(benchmark::State& state, double ratio, int threads)
{
    Bytes encoded;
    golomb::Encode(MakeData(ratio).data(), kSize, encoded);
    golomb::Options options;
    options.threads = threads;
    for (auto _ : state)
    {
        golomb::detail::MemorySource input(encoded.data(), encoded.size());
        CountingSink output;
        benchmark::DoNotOptimize(golomb::DecodeStream(input, output, options));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void EncodeCore(benchmark::State& state, double ratio, int threads)
{
    const Bytes data = MakeData(ratio);
    golomb::Options options;
    options.threads = threads;
    for (auto _ : state)
    {
        golomb::detail::MemorySource input(data.data(), data.size());
        CountingSink output;
        benchmark::DoNotOptimize(golomb::EncodeStream(input, output, options));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
// The small calls: 100 bytes of text, decoded one shot, decoded on a
// reused context, and encoded.
Bytes SmallText()
{
    const char text[] = "It was a bright cold day in April, and the clocks were striking thirteen. "
                        "Winston Smith, his chin";
    return Bytes(text, text + 100);
}

void SmallDecodeOneShot(benchmark::State& state)
{
    Bytes packed;
    golomb::Encode(SmallText().data(), 100, packed);
    uint8_t out[100];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            golomb_decode(packed.data(), packed.size(), out, sizeof out, nullptr, nullptr));
}

void SmallDecodeReusedContext(benchmark::State& state)
{
    Bytes packed;
    golomb::Encode(SmallText().data(), 100, packed);
    golomb_decoder* const decoder = golomb_decoder_create();
    uint8_t out[100];
    for (auto _ : state)
    {
        golomb_in in = {packed.data(), packed.size(), 0};
        golomb_out room = {out, sizeof out, 0};
        benchmark::DoNotOptimize(golomb_decoder_run(decoder, &in, &room, 1));
    }
    golomb_decoder_free(decoder);
}

void SmallEncodeOneShot(benchmark::State& state)
{
    const Bytes text = SmallText();
    uint8_t out[400];
    for (auto _ : state)
        benchmark::DoNotOptimize(golomb_encode(text.data(), text.size(), out, sizeof out, nullptr));
}
} // namespace

BENCHMARK(SmallDecodeOneShot);
BENCHMARK(SmallDecodeReusedContext);
BENCHMARK(SmallEncodeOneShot);

// Threads 0: as the programs run; 1: the calling thread alone.
BENCHMARK_CAPTURE(DecodeCore, geometric_0_5, 0.5, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeCore, geometric_0_8, 0.8, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeCore, geometric_0_95, 0.95, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeCore, uniform, 0.0, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeCore, uniform_one_thread, 0.0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeCore, geometric_0_8, 0.8, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeCore, uniform, 0.0, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeCore, uniform_one_thread, 0.0, 1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
