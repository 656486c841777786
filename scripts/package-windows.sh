#!/usr/bin/env bash
# Builds the Windows programs (a mingw-w64 cross build in BUILD_DIR) and their installer:
#   scripts/package-windows.sh [BUILD_DIR]      (default: build-win32)
# Prints the path of the MSI (BUILD_DIR/Quorvane-ServiceTools-<version>-x64.msi). It installs Larkspan.exe,
# Corlette.exe, larkspan-cli.exe and corlette-cli.exe (those the build makes) into Program Files\Quorvane, with
# Start-menu entries for the two windows; `msiexec /i FILE.msi` installs it, `msiexec /x FILE.msi` removes it.
# The version is 1.0.N, N the number of commits (QV_BUILD_NUMBER=N sets it: a release outside git); a newer
# package upgrades the installed one in place. The programs in it are stripped: their debug data is in
# BUILD_DIR/Quorvane-ServiceTools-<version>-x64-debug/, to keep with the package for crash analysis.
# Needs mingw-w64 and wixl (scripts/install-deps.sh installs them).
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-build-win32}
cd "$source_dir"

for tool in x86_64-w64-mingw32-g++-posix wixl; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: run scripts/install-deps.sh" >&2
    exit 1
  fi
done

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DQV_WINDOWS_TOOLS=ON \
  -DQV_BUILD_NUMBER="${QV_BUILD_NUMBER:-}" >/dev/null
cmake --build "$build_dir" --target windows-installer -j"$(nproc)"
msi=$(ls -1t "$build_dir"/Quorvane-ServiceTools-*-x64.msi 2>/dev/null | head -n1)
if [ -z "$msi" ]; then
  echo "the build made no installer in $build_dir" >&2
  exit 1
fi
echo "$(cd "$(dirname "$msi")" && pwd)/$(basename "$msi")"
