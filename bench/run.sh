#!/usr/bin/env bash
# Builds what the benchmarks need (an optimised build in build/bench) and
# runs them, printing one line each:
#   wav_vs_copy X       the disc as WAV through the engine / a plain copy
#   mp3_vs_lame X       the disc as MP3 128 kbps through LAME.DLL / lame
#   memory_growth_kb N  peak memory of a 10-minute track minus a 1-minute one
#   startup_ms N        process start to the demo disc listed in the main
#                       window, headless
#   profile_100k_ms X   process start to the first run's settings notebook
#                       with 100,000 keys more in the profile / with 10 keys
# The runs behind them go to standard error. RUNS (default 5) sets how many
# runs each median takes. Needs the lame command line (Debian package lame).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
if ! command -v lame > /dev/null; then
    echo "bench/run.sh: the lame command line is needed (apt-get install lame)" >&2
    exit 1
fi
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRIPWELL_TESTS=OFF > /dev/null
cmake --build build/bench -j "$jobs" --target grab_bench lame_plugin startup_bench > /dev/null
OS2_CDROM=none build/bench/bin/grab_bench build/bench/work build/bench/bin/LAME.DLL "${RUNS:-5}"
build/bench/bin/startup_bench "${RUNS:-5}"
