#!/usr/bin/env bash
# Installs what is missing, builds, and runs both tools against their device simulators:
# Larkspan against the networked device on 127.0.0.1, Corlette against the bootloader on a pseudo-terminal.
# Without a display the windows open on a virtual one (Xvfb). QV_DEMO_SECONDS=N closes them after N seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh build

xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: the windows open on a virtual display (Xvfb :97)."
  Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:97
  sleep 1
fi

build_dir=$PWD/build
pids=()
bash scripts/demo-larkspan.sh "$build_dir" &
pids+=($!)
bash scripts/demo-corlette.sh "$build_dir" &
pids+=($!)

if [ -n "${QV_DEMO_SECONDS:-}" ]; then
  ( sleep "$QV_DEMO_SECONDS"; pkill -f "$build_dir/network/Larkspan" || true; pkill -f "$build_dir/serial/ui/Corlette" || true ) &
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
