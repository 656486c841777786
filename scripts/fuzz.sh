#!/usr/bin/env bash
# Runs one fuzz target for longer than the test command does: scripts/fuzz.sh TARGET [SECONDS]
# (targets: tests/fuzz/CMakeLists.txt). New inputs collect in build-fuzz/tests/fuzz/corpus/TARGET; an input that
# breaks a property is saved as build-fuzz/tests/fuzz/TARGET-crash-*. Once its fault is mended, copy that input
# into tests/fuzz/corpus/TARGET/, so that every later test run tries it first.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}
seconds=${2:-600}

bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON >/dev/null
cmake --build build-fuzz --target "$target" -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
work=build-fuzz/tests/fuzz/corpus/$target
mkdir -p "$work"
exec "build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="build-fuzz/tests/fuzz/$target-" "$work" "tests/fuzz/corpus/$target"
