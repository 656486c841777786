#!/usr/bin/env bash
# Builds the Debian package quorvane-tools_VERSION_ARCH.deb in build-package/ (a release build of the programs
# alone, without simulators, tests and benchmarks) and prints its path. Install it with
#   sudo apt install ./build-package/quorvane-tools_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh build-package -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_WERROR=ON
(cd build-package && cpack >/dev/null)
ls -1 "$PWD"/build-package/quorvane-tools_*.deb
