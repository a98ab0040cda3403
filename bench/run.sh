#!/usr/bin/env bash
# Builds what the benchmarks need (an optimised build in build/bench), makes
# their discs with mkdisc and runs them, printing one line each:
#   wav_vs_copy X       a 12-track, 58-minute disc as WAV through the engine
#                       / a plain copy of its image (paired runs)
#   wav_vs_paranoia X   the same disc as WAV / cd-paranoia -Z on its cue sheet
#   mp3_vs_lame X       an 11-minute disc as MP3 128 kbps through LAME.DLL /
#                       lame
#   memory_growth_kb N  peak memory of a 10-minute track minus a 1-minute one
#   startup_ms N        process start to the demo disc listed in the main
#                       window, headless
#   lookup_ms N         a CDDB lookup over cddbp against the test server, from
#                       the command to the disc's titles in the main window
#   profile_100k_ms X   process start to the first run's settings notebook
#                       with 100,000 keys more in the profile / with 10 keys
# The runs behind them go to standard error. RUNS (default 5) sets how many
# runs each median takes. Needs the lame and cd-paranoia command lines
# (Debian packages lame and cd-paranoia), installed here when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
need=()
command -v lame > /dev/null || need+=(lame)
command -v cd-paranoia > /dev/null || need+=(cd-paranoia)
if [ ${#need[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${need[@]}" > /dev/null
fi
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRIPWELL_TESTS=OFF > /dev/null
cmake --build build/bench -j "$jobs" --target grab_bench lame_plugin startup_bench mkdisc > /dev/null

# The discs, made again only when their recipe changed.
discs=build/bench/discs
mkdir -p "$discs"
make_disc() {
    local name=$1
    shift
    if [ "$(cat "$discs/$name.recipe" 2> /dev/null)" != "$*" ] || [ ! -f "$discs/$name.cue" ]; then
        build/bench/bin/mkdisc -o "$discs/$name.cue" --files single "$@"
        echo "$*" > "$discs/$name.recipe"
    fi
}
# Twelve tracks of tones, 58 minutes in all (613 MB of image).
make_disc disc12 --tone 240:440 --tone 300:493.88 --tone 270:523.25 --tone 330:587.33 \
    --tone 285:659.25 --tone 315:698.46 --tone 260:783.99 --tone 310:880 --tone 295:987.77 \
    --tone 305:1046.5 --tone 280:1174.66 --tone 290:1318.51
# A long and a short track, for the encoder and for memory against length.
make_disc memory --tone 600:440 --tone 60:659.25

OS2_CDROM=none build/bench/bin/grab_bench build/bench/work build/bench/bin/LAME.DLL \
    "$discs/disc12.cue" "$discs/memory.cue" "${RUNS:-5}"
build/bench/bin/startup_bench "${RUNS:-5}"
