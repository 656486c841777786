#!/usr/bin/env bash
# build_next_package.sh SOURCE BUILD_DIR BUILD_NUMBER CMAKE_ARGUMENT...: the installer of a later build, for the
# upgrade test: the same sources built in BUILD_DIR with the build number BUILD_NUMBER (the one of this build
# and one), so that its programs and its package carry a higher version. Only the installer's programs are
# built, with every core: the Windows stage runs its tests one at a time.
set -euo pipefail
source_dir=$1
build_dir=$2
build_number=$3
shift 3
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DQV_BUILD_NUMBER="$build_number" "$@" >/dev/null
cmake --build "$build_dir" --target windows-installer -j"$(nproc)"
