#!/usr/bin/env bash
# Fails when a C or C++ source of the repository differs from what the
# repository's .clang-format makes of it. `scripts/check-format.sh --fix`
# rewrites them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.c' '*.cpp' '*.h')
else
    mapfile -t files < <(find platform src plugins tools tests bench -name '*.c' -o -name '*.cpp' -o -name '*.h' 2> /dev/null)
fi
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
else
    clang-format --dry-run --Werror "${files[@]}"
fi
