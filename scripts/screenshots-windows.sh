#!/usr/bin/env bash
# Pictures of the Windows programs' windows, taken under Wine on a virtual display, against the Linux device
# simulators:
#   scripts/screenshots-windows.sh [BUILD_WIN32 [OUT_DIR [BUILD]]]   (defaults: build-win32, docs/screenshots,
#                                                                     build)
#   scripts/screenshots-windows.sh --program EXE TITLE OUT.png        any window program's window
# Writes OUT_DIR/larkspan-windows.png (Larkspan.exe, its Larkspan.ini pointing at a simulated networked device)
# and OUT_DIR/corlette-windows.png (Corlette.exe showing the simulated bootloader it found on COM5), in English,
# and prints their paths. BUILD_WIN32 is the mingw-w64 build (scripts/package-windows.sh makes one), BUILD the
# Linux build with the simulators. Needs Xvfb, xwininfo, python3 and wine (scripts/install-deps.sh).
#
# Wine runs with its X11 driver in a prefix of its own (BUILD_WIN32/wineprefix-screenshots; the tests' prefix
# uses the null driver, which draws nothing), drawing the windows' frames itself as Windows does, with Debian's
# fonts copied into the prefix's Fonts folder (Debian's Wine brings none of its own).
#   QV_SHOT_WAIT=S   seconds Corlette gets to find the device and show it (default 8)
set -euo pipefail

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(dirname "$script_dir")
source "$script_dir/sim-helpers.sh"

single=()
if [[ "${1:-}" == "--program" ]]; then
    if [[ $# -ne 4 ]]; then
        echo "usage: screenshots-windows.sh --program EXE TITLE OUT.png" >&2
        exit 2
    fi
    single=("$2" "$3" "$4")
    build_win=$source_dir/build-win32
    mkdir -p "$build_win"
    mkdir -p "$(dirname "$4")"
else
    build_win=$(cd "${1:-$source_dir/build-win32}" && pwd)
    out_dir=${2:-$source_dir/docs/screenshots}
    build_dir=$(cd "${3:-$source_dir/build}" && pwd)
    mkdir -p "$out_dir"
    out_dir=$(cd "$out_dir" && pwd)
fi

for tool in wine wineserver Xvfb xwininfo python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing: run scripts/install-deps.sh" >&2
        exit 2
    fi
done

qv_scratch qv-screenshots-windows
export WINEPREFIX=${QV_SHOT_PREFIX:-$build_win/wineprefix-screenshots}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
unset WAYLAND_DISPLAY

# a display of our own whose screen Xvfb keeps as a window dump in $work (-fbdir)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -fbdir "$work" -nolisten tcp -nocursor 3>"$work/display" \
    2>"$work/xvfb.log" &
pids+=($!)
display=$(qv_wait_for_line "$work/display" '1p')
if [[ -z "$display" ]]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$display"

# the prefix's wineserver ends with the script, whatever happens
stop_wine() {
    timeout 30 wineserver -k >/dev/null 2>&1 || true
    qv_cleanup
}
trap stop_wine EXIT

# wine_bounded SECONDS ARGS...: a Wine program that must end in time
wine_bounded() {
    local bound=$1
    shift
    timeout "$bound" wine "$@" </dev/null >>"$work/wine.log" 2>&1
}

echo "preparing the Wine prefix $WINEPREFIX" >&2
if ! wine_bounded 300 wineboot -i; then
    echo "wineboot failed:" >&2
    tail -n 20 "$work/wine.log" >&2
    exit 1
fi
# Debian's fonts for Windows' names: the windows ask for Arial, Tahoma and MS Shell Dlg
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
found_fonts=0
# (Wine's own fonts, where Debian's fonts-wine is installed, draw the caption buttons' symbols: Marlett)
for face in /usr/share/fonts/truetype/liberation2/*.ttf /usr/share/fonts/truetype/dejavu/*.ttf \
    /usr/share/wine/fonts/*.ttf; do
    [[ -f "$face" ]] || continue
    cp -f "$face" "$fonts/"
    found_fonts=1
done
if [[ $found_fonts -eq 0 ]]; then
    echo "no fonts in /usr/share/fonts/truetype/{liberation2,dejavu}: install fonts-liberation2 and fonts-dejavu-core" >&2
    exit 1
fi
cat >"$work/settings.reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="N"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Arial"="Liberation Sans"
"Tahoma"="DejaVu Sans"
"MS Shell Dlg"="DejaVu Sans"
"MS Shell Dlg 2"="DejaVu Sans"
"MS Sans Serif"="DejaVu Sans"
"Microsoft Sans Serif"="DejaVu Sans"
REG
if ! wine_bounded 120 regedit /S "Z:$(tr / '\\' <<<"$work/settings.reg")"; then
    echo "the prefix's settings could not be written:" >&2
    tail -n 20 "$work/wine.log" >&2
    exit 1
fi

# shoot TITLE OUT.png: waits up to 60 s for the window named TITLE to be shown and saves it
shoot() {
    local info=""
    for _ in $(seq 1 600); do
        info=$(xwininfo -name "$1" 2>/dev/null || true)
        [[ "$info" == *"Map State: IsViewable"* ]] && break
        sleep 0.1
    done
    if [[ "$info" != *"Map State: IsViewable"* ]]; then
        echo "no window \"$1\" appeared" >&2
        return 1
    fi
    sleep 2  # the first paint
    value() { sed -n "s/^ *$1: *\(-\?[0-9]*\).*/\1/p" <<<"$info"; }
    python3 "$script_dir/xwd_crop_png.py" "$work/Xvfb_screen0" "$(value 'Absolute upper-left X')" \
        "$(value 'Absolute upper-left Y')" "$(value Width)" "$(value Height)" "$2"
    echo "$2"
}

# start_program EXE START_DIR: a Windows program under Wine in START_DIR; sets $program_pid
start_program() {
    (cd "$2" && exec setsid wine "$1" </dev/null >>"$work/programs.log" 2>&1) &
    program_pid=$!
    pids+=("$program_pid")
}

# end_program: ends the last program started (its whole process group)
end_program() {
    kill -- "-$program_pid" 2>/dev/null || kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
}

windows_path() {
    echo "Z:$(tr / '\\' <<<"$1")"
}

if [[ ${#single[@]} -gt 0 ]]; then
    start_program "$(realpath "${single[0]}")" "$work"
    shoot "${single[1]}" "$(realpath -m "${single[2]}")"
    end_program
    exit 0
fi

larkspan=$(find "$build_win" -name Larkspan.exe -not -path '*wineprefix*' | head -n 1)
corlette=$(find "$build_win" -name Corlette.exe -not -path '*wineprefix*' | head -n 1)
network_sim="$build_dir/sim/network/larkspan-device-sim"
bootloader_sim="$build_dir/sim/bootloader/bootloader-sim"
if [[ -z "$larkspan" || -z "$corlette" ]]; then
    echo "Larkspan.exe and Corlette.exe are not in $build_win: build them first (scripts/package-windows.sh)" >&2
    exit 2
fi
qv_require "$network_sim" "$bootloader_sim"

# Larkspan, started in a folder whose Larkspan.ini points at a simulated device
qv_start_network_sim "$network_sim" "$work/network-sim.log" --password demo --max-seconds 120
mkdir -p "$work/larkspan"
larkspan_folder=$(windows_path "$work/larkspan")
printf 'LANG:en\r\nIP_ADDR:127.0.0.1\r\nPORT:%s\r\nLOGIN:qv410\r\nINIPATH:%s\r\nDATAPATH:%s\r\n' \
    "$qv_port" "$larkspan_folder" "$larkspan_folder" >"$work/larkspan/Larkspan.ini"
start_program "$larkspan" "$work/larkspan"
shoot "Larkspan V1.12, 13.04.2017" "$out_dir/larkspan-windows.png"
end_program

# Corlette, with the simulated bootloader on COM5 chosen (in English); the device switches on after a second
qv_start_bootloader_sim "$bootloader_sim" "$work/bootloader-sim.log" --row 0 --power-on-delay 1 --exit-after 120
ln -sfn "$qv_pty" "$WINEPREFIX/dosdevices/com5"
# listed where Windows' serial drivers list their ports (Wine lists only those it found at its start)
if ! wine_bounded 120 reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v QvShot_com5 /t REG_SZ /d COM5 /f; then
    echo "COM5 could not be listed:" >&2
    tail -n 20 "$work/wine.log" >&2
    exit 1
fi
cat >"$work/corlette.reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Quorvane\Corlette]
"PrevCOM"="\\\\.\\COM5"
"PrevDevice"=dword:00000000
"PrevLang"=dword:00000001
REG
if ! wine_bounded 120 regedit /S "$(windows_path "$work/corlette.reg")"; then
    echo "Corlette's profile could not be written:" >&2
    tail -n 20 "$work/wine.log" >&2
    exit 1
fi
start_program "$corlette" "$work"
sleep "${QV_SHOT_WAIT:-8}"  # the search, the session and the information panels
shoot "Bootloader-Software: QV | QV-Version" "$out_dir/corlette-windows.png"
end_program
