// The decoding core alone, on in-memory streams: no file system, no process
// start. Each data set is 16 MiB of bytes of a given shape, encoded once.
#include "decoder/golomb_decoder.h"
#include "encoder/golomb_encoder.h"

#include <benchmark/benchmark.h>

#include <wx/mstream.h>
#include <wx/stream.h>

#include <random>
#include <vector>

namespace
{
typedef std::vector<wxUint8> Bytes;
const size_t kSize = 16 << 20;

// Byte ranks drawn with probability (1 - ratio) * ratio^k; ratio 0 gives
// uniform bytes.
Bytes MakeData(double ratio)
{
    std::mt19937 random(1);
    Bytes data(kSize);
    if (ratio == 0)
    {
        for (wxUint8& byte : data)
            byte = wxUint8(random());
        return data;
    }
    std::geometric_distribution<int> ranks(1 - ratio);
    for (wxUint8& byte : data)
        byte = wxUint8(ranks(random) * 41 + 7);
    return data;
}

Bytes Encode(const Bytes& data)
{
    wxMemoryInputStream input(data.data(), data.size());
    wxMemoryOutputStream output;
    GolombEncoder encoder(&input);
    encoder.Encode(&output);
    Bytes encoded(output.GetLength());
    output.CopyTo(encoded.data(), encoded.size());
    return encoded;
}

void DecodeCore(benchmark::State& state, double ratio)
{
    const Bytes encoded = Encode(MakeData(ratio));
    for (auto _ : state)
    {
        wxMemoryInputStream input(encoded.data(), encoded.size());
        wxCountingOutputStream output;
        GolombDecoder decoder(&input, &output);
        benchmark::DoNotOptimize(decoder.Decode());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void EncodeCore(benchmark::State& state, double ratio)
{
    const Bytes data = MakeData(ratio);
    for (auto _ : state)
    {
        wxMemoryInputStream input(data.data(), data.size());
        wxCountingOutputStream output;
        GolombEncoder encoder(&input);
        benchmark::DoNotOptimize(encoder.Encode(&output));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
} // namespace

BENCHMARK_CAPTURE(DecodeCore, geometric_0_5, 0.5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeCore, geometric_0_8, 0.8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeCore, geometric_0_95, 0.95)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeCore, uniform, 0.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeCore, geometric_0_8, 0.8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeCore, uniform, 0.0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
