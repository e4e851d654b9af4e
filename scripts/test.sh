#!/usr/bin/env bash
# Builds everything and runs every test:
#   1. the main build (plug-in, standalone, all tests, the page tests, the X server runs),
#   2. the engine tests again under AddressSanitizer + UndefinedBehaviorSanitizer,
#   3. the threaded tests and the news feed's under ThreadSanitizer,
#   4. the sample-loading fuzzer for a bounded time under AddressSanitizer,
#   5. the editor and its tests built with clang, which holds the code to standard C++17,
#   6. the saved-state, page-event and news-reply fuzzers, like the sample-loading one.
# Set TONVALE_QUICK=1 to run only the main build and its tests.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
cd "$root"

bash scripts/setup.sh
jobs="${TONVALE_JOBS:-$(nproc)}"
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs"
deps="${TONVALE_DEPS_DIR:-$root/.deps}"
fuzz_seconds="${TONVALE_FUZZ_SECONDS:-60}"

step() { printf '\n==== %s (%s) ====\n' "$*" "$(date +%H:%M:%S)"; }

configure() { # dir, extra cmake args... (the log stays in the build folder)
    local dir="$1"; shift
    mkdir -p "$dir"
    cmake -S . -B "$dir" -G Ninja -DTONVALE_DEPS_DIR="$deps" -DTONVALE_WERROR=ON "$@" >"$dir/configure.log" 2>&1 \
        || { cat "$dir/configure.log"; return 1; }
}

run_ctest() { # dir, ctest args...
    local dir="$1"; shift
    (cd "$dir" && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 900 "$@")
}

if [ -f tests/page/package-lock.json ]; then
    step "page test dependencies"
    (cd tests/page && npm ci --no-audit --no-fund --loglevel=error)
fi

step "main build"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

step "tests"
run_ctest build
if [ -d build/e2e-screenshots ]; then
    echo "screenshots of the end-to-end runs:"
    ls -1 build/e2e-screenshots/* build/e2e/*/*.png 2>/dev/null || true
fi

[ "${TONVALE_QUICK:-0}" = 1 ] && exit 0

step "engine tests under AddressSanitizer and UndefinedBehaviorSanitizer"
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DTONVALE_SANITIZE=address,undefined -DTONVALE_BUILD_PLUGIN=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    run_ctest build-asan -L "engine|editor|webui|news"

step "threaded and news tests under ThreadSanitizer"
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONVALE_SANITIZE=thread -DTONVALE_BUILD_PLUGIN=OFF
cmake --build build-tsan -j "$jobs" --target engine_threaded_tests news_tests
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1${TONVALE_TSAN_SUPPRESSIONS:+:suppressions=$TONVALE_TSAN_SUPPRESSIONS}" \
    run_ctest build-tsan -L "threaded|news"

step "sample-loading fuzzer for ${fuzz_seconds} s"
CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONVALE_BUILD_FUZZERS=ON \
    -DTONVALE_SANITIZE=address,undefined -DTONVALE_BUILD_PLUGIN=OFF -DTONVALE_BUILD_TESTS=OFF
cmake --build build-fuzz -j "$jobs" --target sample_load_fuzzer
rm -rf build-fuzz/fuzz-corpus build-fuzz/fuzz-artifacts
mkdir -p build-fuzz/fuzz-corpus build-fuzz/fuzz-artifacts
if ! ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    build-fuzz/tests/fuzz/sample_load_fuzzer -max_total_time="$fuzz_seconds" -max_len=65536 -timeout=30 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build-fuzz/fuzz-artifacts/ \
    build-fuzz/fuzz-corpus tests/fuzz/corpus >build-fuzz/fuzz.log 2>&1; then
    tail -n 80 build-fuzz/fuzz.log
    echo "the fuzzer found a fault; the input is in build-fuzz/fuzz-artifacts/"
    ls -l build-fuzz/fuzz-artifacts/
    exit 1
fi
grep '^stat::' build-fuzz/fuzz.log

step "editor and its tests built with clang"
CC=clang CXX=clang++ configure build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONVALE_BUILD_PLUGIN=OFF
cmake --build build-clang -j "$jobs" --target editor_tests
run_ctest build-clang -L editor

run_fuzzer() { # target, seed folder, max input length, [extra libFuzzer options...]
    local target="$1" seeds="$2" max_len="$3" out="build-fuzz/$1"
    shift 3
    step "$target for ${fuzz_seconds} s"
    rm -rf "$out" && mkdir -p "$out/corpus" "$out/artifacts"
    if ! ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
        "build-fuzz/tests/fuzz/$target" -max_total_time="$fuzz_seconds" -max_len="$max_len" -timeout=30 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/artifacts/" "$@" \
        "$out/corpus" "$seeds" >"$out/fuzz.log" 2>&1; then
        tail -n 80 "$out/fuzz.log"
        echo "$target found a fault; the input is in $out/artifacts/"
        ls -l "$out/artifacts/"
        exit 1
    fi
    grep '^stat::' "$out/fuzz.log"
}
cmake --build build-fuzz -j "$jobs" --target state_fuzzer page_event_fuzzer news_items_fuzzer
run_fuzzer state_fuzzer tests/fuzz/state-corpus 65536
run_fuzzer page_event_fuzzer tests/fuzz/event-corpus 4096
run_fuzzer news_items_fuzzer tests/fuzz/news-corpus 65536 -dict=tests/fuzz/news.dict

step "all passed"
