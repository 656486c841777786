#!/usr/bin/env bash
# Installs what is missing, builds, and shows both tools against their device simulators.
# With a display: the windows open there, Larkspan against the networked device on 127.0.0.1 and Corlette against
# the bootloader on a pseudo-terminal. QV_DEMO_SECONDS=N closes them after N seconds.
# Without a display: the command-line tools do real work in this terminal (a Larkspan fleet upload, a Corlette
# load with verification), then both windows are photographed on a virtual display and the pictures' paths
# printed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh build

build_dir=$PWD/build

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: the command-line tools show their work here, then both windows are photographed."
  bash scripts/demo-cli.sh "$build_dir"
  echo
  echo "== Screenshots of both windows (the real programs against the simulators, on a virtual display)"
  bash scripts/screenshots.sh "$build_dir" "$PWD/demo-run/screenshots"
  exit 0
fi

pids=()
bash scripts/demo-larkspan.sh "$build_dir" &
pids+=($!)
bash scripts/demo-corlette.sh "$build_dir" &
pids+=($!)

if [ -n "${QV_DEMO_SECONDS:-}" ]; then
  ( sleep "$QV_DEMO_SECONDS"; pkill -f "$build_dir/larkspan/qt/Larkspan" || true; pkill -f "$build_dir/corlette/qt/Corlette" || true ) &
fi

status=0
for pid in "${pids[@]}"; do
  code=0
  wait "$pid" || code=$?
  # 143: closed by the QV_DEMO_SECONDS timer, which is how such a demo is meant to end
  if [ "$code" -ne 0 ] && [ "$code" -ne 143 ]; then
    status=$code
  fi
done
exit $status
