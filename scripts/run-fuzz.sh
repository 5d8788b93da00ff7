#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz and runs each for a bounded time: ZVK_FUZZ_SECONDS (default 60) per target.
# A crash, a sanitizer report or an input slower than 10 s fails the script.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds="${ZVK_FUZZ_SECONDS:-60}"
build=build-fuzz

scripts/install-packages.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DZVK_BUILD_FUZZERS=ON -DZVK_SANITIZE=ON -DZVK_BUILD_TESTS=OFF
cmake --build "$build" --target zvk_fuzz_devices zvk_fuzz_known_devices zvk_fuzz_flash_image

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

for target in zvk_fuzz_devices zvk_fuzz_known_devices zvk_fuzz_flash_image; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    echo "Fuzzing $target for $seconds s"
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/" "$corpus" fuzz/corpus/"$target"
done
