#!/usr/bin/env bash
# Set-up and tear-down of the Windows tests under Wine, run by ctest as fixtures:
#   wine_fixture.sh prefix-up PREFIX          a fresh Wine prefix with its wineserver running, windows on Wine's
#                                             null display driver
#   wine_fixture.sh prefix-down PREFIX        stops that wineserver and removes the prefix
#   wine_fixture.sh com-up PREFIX SIM NAME [stalled]
#                                             a bootloader simulator on a pseudo-terminal mapped as COM port NAME
#                                             ("stalled": the simulator is stopped, so nothing drains the line)
#   wine_fixture.sh com-down PREFIX NAME      ends that simulator and removes the mapping
# Everything that stays in the background writes into files, never into ctest's pipes, or ctest would wait for
# it. Every wait has a bound.
set -euo pipefail

action=$1
prefix=$2
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY

# Ends the simulator behind COM port $1, if one runs, and removes the port's mapping.
stop_simulator() {
  rm -f "$prefix/dosdevices/$1"
  if [ -f "$prefix/$1.pid" ]; then
    local pid
    pid=$(cat "$prefix/$1.pid")
    kill -CONT "$pid" 2>/dev/null || true
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$prefix/$1.pid"
  fi
}

case $action in
  prefix-up)
    if [ -d "$prefix" ]; then
      timeout 30 wineserver -k >/dev/null 2>&1 || true
      rm -rf "$prefix"
    fi
    mkdir -p "$prefix"
    # A persistent wineserver before wineboot: otherwise each test waits for a server to start and stop.
    setsid wineserver -p </dev/null >"$prefix.server.log" 2>&1
    if ! timeout 300 wine wineboot -i </dev/null >"$prefix.boot.log" 2>&1 || [ ! -d "$prefix/drive_c/windows/system32" ]; then
      echo "wineboot failed; see $prefix.boot.log" >&2
      exit 1
    fi
    # Windows without an X server: Wine's null display driver keeps every window in memory, where the window
    # tests drive them (with no display and no such setting Wine refuses to create a window at all). The
    # desktop process wineboot left chose its driver already: the server starts anew, with the setting saved.
    if ! timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f \
      </dev/null >>"$prefix.boot.log" 2>&1; then
      echo "the null display driver could not be set; see $prefix.boot.log" >&2
      exit 1
    fi
    timeout 30 wineserver -k >/dev/null 2>&1 || true
    timeout 30 wineserver -w >/dev/null 2>&1 || true
    if ! grep -q '"Graphics"="null"' "$prefix/user.reg"; then
      echo "the null display driver setting was not saved in $prefix/user.reg" >&2
      exit 1
    fi
    setsid wineserver -p </dev/null >>"$prefix.server.log" 2>&1
    # Wine's own background programs start here again, writing into the log: started by the first test instead,
    # they would hold ctest's pipes open and the test would not end
    if ! timeout 300 wine wineboot </dev/null >>"$prefix.boot.log" 2>&1; then
      echo "wineboot failed after the restart; see $prefix.boot.log" >&2
      exit 1
    fi
    ;;
  prefix-down)
    timeout 30 wineserver -k >/dev/null 2>&1 || true
    timeout 30 wineserver -w >/dev/null 2>&1 || true
    rm -rf "$prefix"
    ;;
  com-up)
    sim=$3
    name=$4
    if [ ! -x "$sim" ]; then
      echo "no bootloader simulator at $sim: build the Linux tree first (scripts/build.sh build)" >&2
      exit 1
    fi
    stop_simulator "$name"
    rm -f "$prefix/$name.pty"
    setsid "$sim" --hardware-ff --pty-file "$prefix/$name.pty" </dev/null >"$prefix/$name.log" 2>&1 &
    echo $! >"$prefix/$name.pid"
    for _ in $(seq 100); do
      [ -s "$prefix/$name.pty" ] && break
      sleep 0.1
    done
    if [ ! -s "$prefix/$name.pty" ]; then
      echo "the simulator for $name did not start; see $prefix/$name.log" >&2
      exit 1
    fi
    ln -sfn "$(head -n1 "$prefix/$name.pty")" "$prefix/dosdevices/$name"
    # Listed where Windows' serial drivers list their ports (Wine lists only those it found at start-up).
    if ! timeout 60 wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v "QvTest_${name}" /t REG_SZ \
      /d "${name^^}" /f </dev/null >"$prefix/$name.reg.log" 2>&1; then
      echo "$name could not be registered; see $prefix/$name.reg.log" >&2
      exit 1
    fi
    if [ "${5:-}" = stalled ]; then
      kill -STOP "$(cat "$prefix/$name.pid")"
    fi
    ;;
  com-down)
    stop_simulator "$3"
    ;;
  *)
    echo "usage: wine_fixture.sh prefix-up|prefix-down|com-up|com-down PREFIX ..." >&2
    exit 2
    ;;
esac
