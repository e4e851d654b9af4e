#!/usr/bin/env bash
# Builds the standalone program and starts it.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
cd "$root"

bash scripts/setup.sh
jobs="${TONVALE_JOBS:-$(nproc)}"
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONVALE_DEPS_DIR="${TONVALE_DEPS_DIR:-$root/.deps}" >/dev/null
cmake --build build -j "$jobs" --target TonvaleSampler_Standalone
exec "build/plugin/TonvaleSampler_artefacts/RelWithDebInfo/Standalone/Tonvale Sampler" "$@"
