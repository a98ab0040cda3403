#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: with GCC, with Clang
# under ThreadSanitizer, and with Clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, which also builds and briefly runs the fuzz
# targets.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

# The sources keep the repository's .clang-format.
scripts/check-format.sh

cmake -S . -B build/gcc -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
cmake --build build/gcc -j "$jobs"
ctest --test-dir build/gcc --output-on-failure -j "$jobs" --timeout 300

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DRIPWELL_TSAN=ON
cmake --build build/tsan -j "$jobs"
TSAN_OPTIONS=second_deadlock_stack=1 \
    ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 600

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DRIPWELL_SANITIZE=ON
cmake --build build/asan -j "$jobs"

# Fuzz targets: each for a bounded time (60 s at most, all of them together
# well under 5 minutes), its corpus started from the seed directories the
# build names for it (build/asan/fuzz/<target>.seeds, one a line). The
# last line says how much of the instrumented code the run reached (cov:).
for target in build/asan/bin/*_fuzz; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus=build/asan/fuzz-corpus/$name
    mkdir -p "$corpus"
    seeds=()
    if [ -f "build/asan/fuzz/$name.seeds" ]; then
        while IFS= read -r dir; do
            [ -n "$dir" ] && [ -d "$dir" ] && seeds+=("$dir")
        done < "build/asan/fuzz/$name.seeds"
    fi
    echo "fuzzing $name for 30 s (${#seeds[@]} seed directories)"
    "$target" -max_total_time=30 -timeout=10 "$corpus" "${seeds[@]}" > "build/asan/$name.log" 2>&1 \
        || { tail -50 "build/asan/$name.log"; exit 1; }
    grep -E '^#[0-9]+.*DONE' "build/asan/$name.log" | tail -1 || true
done

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 600
