#!/usr/bin/env bash
# Screenshots of both windows, taken from the real programs against the device simulators on a virtual display:
#   scripts/screenshots.sh [BUILD_DIR [OUT_DIR]]     (defaults: build, docs/screenshots)
# Writes OUT_DIR/larkspan.png (the window with settings pointing at a simulated networked device) and
# OUT_DIR/corlette.png (the dialog showing a simulated bootloader device it found), in English, and prints their
# paths. Needs Xvfb, xwininfo and python3 (scripts/install-deps.sh installs them); the user's display and
# settings stay untouched.
#   QV_SHOT_WAIT=S   seconds Corlette gets to find the device and show it (default 6)
set -euo pipefail

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(dirname "$script_dir")
build_dir=$(cd "${1:-$source_dir/build}" && pwd)
out_dir=${2:-$source_dir/docs/screenshots}
mkdir -p "$out_dir"
out_dir=$(cd "$out_dir" && pwd)

larkspan="$build_dir/larkspan/qt/Larkspan"
corlette="$build_dir/corlette/qt/Corlette"
network_sim="$build_dir/sim/network/larkspan-device-sim"
bootloader_sim="$build_dir/sim/bootloader/bootloader-sim"
source "$script_dir/sim-helpers.sh"
qv_require "$larkspan" "$corlette" "$network_sim" "$bootloader_sim"
qv_scratch qv-screenshots

# a display of our own whose screen Xvfb keeps as a window dump in $work (-fbdir)
Xvfb -displayfd 3 -screen 0 1024x768x24 -fbdir "$work" -nolisten tcp -nocursor 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
display=$(qv_wait_for_line "$work/display" '1p')
if [[ -z "$display" ]]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/Quorvane"

# shoot TITLE OUT.png: waits up to 10 s for the window named TITLE and saves it
shoot() {
    local info=""
    for _ in $(seq 1 100); do
        info=$(xwininfo -name "$1" 2>/dev/null || true)
        [[ "$info" == *"Map State: IsViewable"* ]] && break
        sleep 0.1
    done
    if [[ "$info" != *"Map State: IsViewable"* ]]; then
        echo "no window \"$1\" appeared" >&2
        return 1
    fi
    sleep 1  # the first paint
    value() { sed -n "s/^ *$1: *\(-\?[0-9]*\).*/\1/p" <<<"$info"; }
    python3 "$script_dir/xwd_crop_png.py" "$work/Xvfb_screen0" "$(value 'Absolute upper-left X')" \
        "$(value 'Absolute upper-left Y')" "$(value Width)" "$(value Height)" "$2"
    echo "$2"
}

# Larkspan, started in a folder whose Larkspan.ini points at a simulated device
qv_start_network_sim "$network_sim" "$work/network-sim.log" --password demo --max-seconds 60
port=$qv_port
mkdir -p "$work/larkspan"
printf 'LANG:en\r\nIP_ADDR:127.0.0.1\r\nPORT:%s\r\nLOGIN:qv410\r\nINIPATH:%s\r\nDATAPATH:%s\r\n' \
    "$port" "$work/larkspan" "$work/larkspan" >"$work/larkspan/Larkspan.ini"
(cd "$work/larkspan" && exec "$larkspan" >"$work/larkspan.log" 2>&1) &
larkspan_pid=$!
pids+=("$larkspan_pid")
shoot "Larkspan V1.12, 13.04.2017" "$out_dir/larkspan.png"
kill "$larkspan_pid" 2>/dev/null || true

# Corlette, with the simulated bootloader's pseudo-terminal chosen; the device switches on after a second
qv_start_bootloader_sim "$bootloader_sim" "$work/bootloader-sim.log" --row 0 --power-on-delay 1 --exit-after 60
pty=$qv_pty
printf '[General]\nPrevCOM=%s\nPrevDevice=0\nPrevLang=1\n' "$pty" >"$XDG_CONFIG_HOME/Quorvane/Corlette.conf"
QV_EXTRA_SERIAL_PORTS="$pty" "$corlette" >"$work/corlette.log" 2>&1 &
corlette_pid=$!
pids+=("$corlette_pid")
sleep "${QV_SHOT_WAIT:-6}"  # the search, the session and the information panels
shoot "Bootloader-Software: QV | QV-Version" "$out_dir/corlette.png"
kill "$corlette_pid" 2>/dev/null || true
