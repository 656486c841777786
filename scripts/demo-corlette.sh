#!/usr/bin/env bash
# Corlette against a simulated PIC32 device (device row "Alderon 6") on a pseudo-terminal.
#   scripts/demo-corlette.sh BUILD_DIR
# Starts the bootloader simulator, lists its pseudo-terminal in Corlette's COM list (QV_EXTRA_SERIAL_PORTS) and
# chooses it, runs Corlette with a scratch settings location (the user's own settings stay untouched) and stops
# the simulator when Corlette exits. The device switches itself on a few seconds after the start and again a few
# seconds after each reset ("Trennen" / "Disconnect"), so the search, the session and the menu polls can be seen.
# Without a display Corlette runs offscreen for a few seconds only.
#   CORLETTE_DEMO_SECONDS=N     upper bound of the session (default 3600; 8 without a display)
#   CORLETTE_DEMO_POWER_ON=S    seconds until the device switches on, and again after each reset (default 4)
#   CORLETTE_DEMO_DIR=DIR       scratch directory (default demo-run/ in the source tree)
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build_dir=$(cd "$1" && pwd)
script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(dirname "$script_dir")
corlette="$build_dir/corlette/qt/Corlette"
simulator="$build_dir/sim/bootloader/bootloader-sim"
for file in "$corlette" "$simulator"; do
    if [[ ! -x "$file" ]]; then
        echo "missing $file: build the targets Corlette and bootloader-sim first" >&2
        exit 1
    fi
done

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    seconds=${CORLETTE_DEMO_SECONDS:-3600}
else
    export QT_QPA_PLATFORM=offscreen
    seconds=${CORLETTE_DEMO_SECONDS:-8}
    echo "no display found: Corlette runs offscreen for ${seconds} s"
fi
power_on=${CORLETTE_DEMO_POWER_ON:-4}

run_dir=${CORLETTE_DEMO_DIR:-$source_dir/demo-run}
mkdir -p "$run_dir/config/Quorvane"
pty_file="$run_dir/corlette-pty"
rm -f -- "$pty_file"

sim_pid=""
cleanup() {
    if [[ -n "$sim_pid" ]]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -f -- "$pty_file"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$simulator" --row 0 --pty-file "$pty_file" --power-on-delay "$power_on" --power-on-after-reset "$power_on" \
    --paced --exit-after $((seconds + 60)) >"$run_dir/bootloader-sim.log" 2>&1 &
sim_pid=$!
pty=""
for _ in $(seq 1 50); do
    [[ -s "$pty_file" ]] && pty=$(head -n 1 "$pty_file")
    [[ -n "$pty" ]] && break
    sleep 0.1
done
if [[ -z "$pty" ]]; then
    echo "the simulator did not start:" >&2
    cat "$run_dir/bootloader-sim.log" >&2
    exit 1
fi

# Scratch settings: Corlette keeps its choices (PrevDevice, PrevCOM, PrevLang) here. The simulator's port is
# chosen and device row 0 selected; the language stays as the last demo left it.
export XDG_CONFIG_HOME="$run_dir/config"
settings="$XDG_CONFIG_HOME/Quorvane/Corlette.conf"
{
    echo "[General]"
    echo "PrevCOM=$pty"
    echo "PrevDevice=0"
    if [[ -f "$settings" ]]; then
        grep -E '^PrevLang=' "$settings" || true
    fi
} >"$settings.new"
mv -- "$settings.new" "$settings"

export QV_EXTRA_SERIAL_PORTS="$pty"
echo "simulated device (Alderon 6) on $pty; it switches on ${power_on} s after the start and after each reset"
echo "settings: $settings; simulator log: $run_dir/bootloader-sim.log"

status=0
timeout --foreground "$seconds" "$corlette" || status=$?
if [[ $status -eq 124 ]]; then
    status=0  # the time bound ended the demo
fi
exit $status
