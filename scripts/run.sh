#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRIPWELL_TESTS=OFF
cmake --build build/release -j "$(nproc)"
if [ -x build/release/bin/ripwell ]; then
    exec build/release/bin/ripwell "$@"
fi
# The main window is not built yet: start what stands of the program, the
# CD-ROM module reading the disc in the first drive (the demo disc when the
# machine has no drive).
exec build/release/bin/cdinfo "$@"
