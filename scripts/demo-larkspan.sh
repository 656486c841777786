#!/usr/bin/env bash
# Larkspan against the simulated networked device on 127.0.0.1.
#   scripts/demo-larkspan.sh BUILD_DIR
# Starts the simulator, prepares a scratch start directory (settings pointing at the simulator, the icon, a sample
# firmware image), runs Larkspan there on the user's display and stops the simulator when Larkspan (and any
# instance it restarted) has ended. Without a display Larkspan runs offscreen for a few seconds only.
#   LARKSPAN_DEMO_LANG=de|en      language at start (default en)
#   LARKSPAN_DEMO_SECONDS=N       upper bound of the session (default 3600; 5 without a display)
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build_dir=$(cd "$1" && pwd)
script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(dirname "$script_dir")
larkspan="$build_dir/larkspan/qt/Larkspan"
simulator="$build_dir/sim/network/larkspan-device-sim"
icon="$source_dir/resources/larkspan/Larkspan.ico"
for file in "$larkspan" "$simulator"; do
    if [[ ! -x "$file" ]]; then
        echo "missing $file: build the targets Larkspan and larkspan-device-sim first" >&2
        exit 1
    fi
done

lang=${LARKSPAN_DEMO_LANG:-en}
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    seconds=${LARKSPAN_DEMO_SECONDS:-3600}
else
    export QT_QPA_PLATFORM=offscreen
    seconds=${LARKSPAN_DEMO_SECONDS:-5}
    echo "no display found: Larkspan runs offscreen for ${seconds} s"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/larkspan-demo.XXXXXX")
sim_pid=""
cleanup() {
    if [[ -n "$sim_pid" ]]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# the simulator picks a free port on 127.0.0.1 and names it on its first line
"$simulator" --port 0 --password demo --max-seconds $((seconds + 60)) >"$work/simulator.log" 2>&1 &
sim_pid=$!
port=""
for _ in $(seq 1 50); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/simulator.log" | head -n 1)
    [[ -n "$port" ]] && break
    sleep 0.1
done
if [[ -z "$port" ]]; then
    echo "the simulator did not start:" >&2
    cat "$work/simulator.log" >&2
    exit 1
fi

start_dir="$work/start"
mkdir -p "$start_dir"
printf 'LANG:%s\r\nIP_ADDR:127.0.0.1\r\nPORT:%s\r\nLOGIN:qv410\r\nINIPATH:%s\r\nDATAPATH:%s\r\n' \
    "$lang" "$port" "$start_dir" "$start_dir" >"$start_dir/Larkspan.ini"
cp "$icon" "$start_dir/Larkspan.ico"
head -c 65536 /dev/urandom >"$start_dir/demo-firmware.spic32"

echo "simulated device: 127.0.0.1:$port"
echo "login: qv410   password: demo"
echo "start directory: $start_dir (demo-firmware.spic32 to upload; Download saves a .qvconf there)"

larkspan_real=$(readlink -f "$larkspan")
# true while an instance of Larkspan runs in the start directory (the first one or one it restarted)
larkspan_running() {
    local proc
    for proc in /proc/[0-9]*; do
        if [[ "$(readlink "$proc/exe" 2>/dev/null)" == "$larkspan_real" &&
              "$(readlink "$proc/cwd" 2>/dev/null)" == "$start_dir" ]]; then
            return 0
        fi
    done
    return 1
}

deadline=$((SECONDS + seconds))
(cd "$start_dir" && timeout --kill-after=5 "$seconds" "$larkspan") || true
# a language switch or a failed login starts a new instance; the demo lasts until the last one has ended
while larkspan_running && ((SECONDS < deadline)); do
    sleep 1
done
for proc in /proc/[0-9]*; do
    if [[ "$(readlink "$proc/exe" 2>/dev/null)" == "$larkspan_real" &&
          "$(readlink "$proc/cwd" 2>/dev/null)" == "$start_dir" ]]; then
        kill "${proc#/proc/}" 2>/dev/null || true
    fi
done

kill "$sim_pid" 2>/dev/null || true
wait "$sim_pid" 2>/dev/null || true
sim_pid=""
echo "simulator summary:"
sed -n '2,$p' "$work/simulator.log"
