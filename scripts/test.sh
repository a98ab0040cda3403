#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: with GCC, with Clang
# under ThreadSanitizer, and with Clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, which also builds and briefly runs the fuzz
# targets. The builds are CMakePresets.json's gcc, tsan and asan (build/gcc,
# build/tsan, build/asan). JOBS=N builds and runs the tests N at a time
# (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "JOBS must be a number of jobs, not '$jobs'" >&2
    exit 2
fi
scripts/install-deps.sh

# The sources keep the repository's .clang-format.
scripts/check-format.sh

# Each preset's test run has the timeout and sanitizer options of its build.
cmake --preset gcc
cmake --build --preset gcc -j "$jobs"
ctest --preset gcc -j "$jobs"

cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"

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

ctest --preset asan -j "$jobs"
