#!/usr/bin/env bash
# Builds the Debian package quorvane-tools_VERSION_ARCH.deb in build-package/ (a release build of the programs
# alone, without simulators, tests and benchmarks) and prints its path. VERSION is 1.0.N, N the number of
# commits, as the Windows package's (QV_BUILD_NUMBER=N sets it). Install it with
#   sudo apt install ./build-package/quorvane-tools_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh build-package -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_WERROR=ON \
  -DQV_BUILD_NUMBER="${QV_BUILD_NUMBER:-}"
(cd build-package && cpack >/dev/null)
# the package of this build: older builds' packages may lie beside it
ls -1t "$PWD"/build-package/quorvane-tools_*.deb | head -n1
