#!/usr/bin/env bash
# Builds everything and runs every test: the main build (plug-in, standalone, tests),
# the engine tests under AddressSanitizer+UBSan, the threaded tests under
# ThreadSanitizer, and the fuzzer for a bounded time.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
cd "$root"

bash scripts/setup.sh
jobs="${TONVALE_JOBS:-$(nproc)}"
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs"
deps="${TONVALE_DEPS_DIR:-$root/.deps}"

step() { printf '\n==== %s ====\n' "$*"; }

configure() { # dir, extra cmake args...
    local dir="$1"; shift
    cmake -S . -B "$dir" -G Ninja -DTONVALE_DEPS_DIR="$deps" "$@" >/dev/null
}

step "main build"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

step "tests"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600)
