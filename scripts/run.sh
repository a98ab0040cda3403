#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRIPWELL_TESTS=OFF
cmake --build build/release -j "$(nproc)"
# On the desktop when there is one, headless otherwise: see the README.
exec build/release/bin/ripwell "$@"
