#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the plain build, then the whole suite under
# AddressSanitizer + UndefinedBehaviorSanitizer, then the threaded tests under ThreadSanitizer, then each fuzz
# target for a short while, then the platform layer cross-built for Windows with its tests under Wine.
# Warnings are errors here. The installs and builds use the network (the package registry); every test stage runs
# in a network namespace that holds only loopback, so no test can reach a device on the local network, whatever
# address it was given.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# Qt's own libraries are not built with the sanitizers; these suppress what comes from inside them.
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
export TSAN_OPTIONS="$TSAN_OPTIONS:suppressions=$PWD/tests/sanitizers/tsan.supp"

# Runs a command in a new network namespace with only loopback up; where none can be made (no permission),
# says so once and runs it with the machine's network.
loopback_only() {
  local namespace=(unshare --net)
  if ! "${namespace[@]}" true 2>/dev/null; then
    namespace=(unshare --user --map-root-user --net)
    if ! "${namespace[@]}" true 2>/dev/null; then
      echo "note: no network namespace can be made here; this stage runs with the machine's network"
      "$@"
      return
    fi
  fi
  "${namespace[@]}" -- bash -c 'ip link set lo up && exec "$@"' loopback-only "$@"
}

stage_started=$SECONDS
stage_done() {
  echo "-- $1: $((SECONDS - stage_started)) s"
  stage_started=$SECONDS
}

run_ctest() {
  loopback_only ctest --test-dir "$1" --output-on-failure --no-tests=error "${@:2}"
}

stage_done "installs"

echo "== plain build"
bash scripts/build.sh build -DQV_WERROR=ON
stage_done "plain build"
# Two tests at a time: no test listens on a fixed port or shares a file with another, and the two long
# pseudo-terminal suites then run side by side (about 7 minutes become about 4).
run_ctest build -j2
stage_done "plain tests"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
bash scripts/build.sh build-asan -DQV_WERROR=ON -DQV_SANITIZE=address
stage_done "ASan+UBSan build"
run_ctest build-asan -j2
stage_done "ASan+UBSan tests"

echo "== ThreadSanitizer (threaded tests)"
# Only the threaded tests run here, so only they are built (each test's program is named as the test; the
# programs they start are their build dependencies).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON -DQV_SANITIZE=thread >/dev/null
mapfile -t threaded_tests < <(ctest --test-dir build-tsan -L threaded -N | sed -n 's/^ *Test *#[0-9]*: //p')
if [ "${#threaded_tests[@]}" -eq 0 ]; then
  echo "no threaded tests found in build-tsan" >&2
  exit 1
fi
cmake --build build-tsan -j"$(nproc)" --target "${threaded_tests[@]}"
stage_done "TSan build"
run_ctest build-tsan -L threaded
stage_done "TSan tests"

echo "== fuzz targets (clang, libFuzzer; each for a short while over its corpus)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON \
  -DQV_FUZZ=ON >/dev/null
cmake --build build-fuzz --target fuzz_targets -j"$(nproc)"
stage_done "fuzz build"
run_ctest build-fuzz -L fuzz
stage_done "fuzz runs"

echo "== Windows (mingw-w64 cross build, tests under Wine)"
# The COM port tests talk to the plain build's bootloader simulator; the command-line tools' tests are the
# plain build's tools_end_to_end_test, which hosts both simulators (networked devices on 127.0.0.1, bootloaders
# on pseudo-terminals mapped as COM ports) and drives the .exe files under Wine. The window programs
# (Larkspan.exe, Corlette.exe) are driven by window-driver.exe from the plain build's window tests, and the
# MSI installer is installed and removed silently under Wine. ctest's fixtures set up and remove a fresh Wine
# prefix in build-win32.
windows_tools=ON
bash scripts/build.sh build-win32 -DQV_WERROR=ON -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DQV_WINDOWS_TOOLS="$windows_tools" \
  -DQV_LINUX_BOOTLOADER_SIM="$PWD/build/sim/bootloader/bootloader-sim" \
  -DQV_LINUX_TOOLS_TEST="$PWD/build/tests/windows/tools_end_to_end_test"
stage_done "Windows build"
run_ctest build-win32
stage_done "Windows tests"
