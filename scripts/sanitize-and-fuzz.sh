#!/usr/bin/env bash
# Builds everything with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test under them, runs the decoding tests under ThreadSanitizer,
# then runs each fuzz target from its seed corpus.
# usage: scripts/sanitize-and-fuzz.sh [seconds per fuzz target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGOLOMB_SANITIZE=ON -DGOLOMB_FUZZ=ON -DGOLOMB_BENCH=OFF >/dev/null
cmake --build build-asan -j "$(nproc)"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

# The coders share work with helper threads: run the coding tests under
# ThreadSanitizer too.
CXX=clang++ cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGOLOMB_BENCH=OFF \
    -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j "$(nproc)" --target golomb_tests golomb_classic_tests
for binary in golomb_tests golomb_classic_tests; do
    TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/$binary \
        --gtest_filter='*Differential*:*RoundTrip*:*DecoderTest*:*FormatTest*:*EncoderTest*:*LibraryTest*:*CApiTest*:*JoinedDecoderTest*'
done

# New inputs go to a scratch folder, so the committed corpus stays as it is.
# The incremental decoder and the vector lanes take the decoder's seeds: a
# compressed file, whose last byte also picks the incremental decoder's
# piece sizes. Each target reports its pace: executions over its seconds.
for target in decode round_trip incremental lanes; do
    corpus="fuzz/corpus/$target"
    [ -d "$corpus" ] || corpus=fuzz/corpus/decode
    scratch=$(mktemp -d)
    log="build-asan/${target}_fuzzer.log"
    echo "fuzzing ${target} for ${seconds}s"
    if ! build-asan/fuzz/${target}_fuzzer -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=build-asan/ \
        "$scratch" "$corpus" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzz target ${target} failed; the input is in build-asan/"
        exit 1
    fi
    grep -E "^stat::(number_of_executed_units|new_units_added)" "$log"
    grep -m1 "nothing tested" "$log" || true
    runs=$(awk '/^stat::number_of_executed_units/ {print $2}' "$log")
    echo "${target}: $((runs / seconds)) inputs a second"
    rm -rf "$scratch"
done
