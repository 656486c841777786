#!/usr/bin/env bash
# The command-line tools at work against the device simulators, for a machine without a display:
#   scripts/demo-cli.sh BUILD_DIR
# 1. larkspan-cli uploads a firmware image to a fleet of simulated networked devices on 127.0.0.1, four at once;
#    one of them rejects the login, to show how a failed device is reported.
# 2. corlette-cli waits for a simulated bootloader device on a pseudo-terminal to power on, loads a firmware image
#    into it at the serial line's pace and has the device compare it.
# Each run ends with its JSON report. Scratch files live in a temporary folder that is removed at the end.
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build_dir=$(cd "$1" && pwd)
larkspan_cli="$build_dir/network/cli/larkspan-cli"
corlette_cli="$build_dir/serial/cli/corlette-cli"
network_sim="$build_dir/sim/network/larkspan-device-sim"
bootloader_sim="$build_dir/sim/bootloader/bootloader-sim"
for file in "$larkspan_cli" "$corlette_cli" "$network_sim" "$bootloader_sim"; do
    if [[ ! -x "$file" ]]; then
        echo "missing $file: build first (scripts/build.sh build)" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-cli-demo.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# wait_for_line FILE SED_EXPRESSION: prints the first match, waiting up to 10 s for it
wait_for_line() {
    local match=""
    for _ in $(seq 1 100); do
        match=$(sed -n "$2" "$1" 2>/dev/null | head -n 1)
        [[ -n "$match" ]] && break
        sleep 0.1
    done
    echo "$match"
}

# shows a command, then runs it; a device that failed (exit 1) is part of the show
show_and_run() {
    echo
    echo "\$ ${*/#$build_dir\//}"
    local status=0
    "$@" || status=$?
    echo "(exit code $status)"
    [[ $status -le 1 ]]
}

echo "== Larkspan: a fleet upload to simulated networked devices on 127.0.0.1"
: >"$work/fleet.txt"
for mode in none none none reject-login none; do
    log="$work/device-${#pids[@]}.log"
    "$network_sim" --port 0 --password demo --mode "$mode" --max-seconds 300 >"$log" 2>&1 &
    pids+=($!)
    port=$(wait_for_line "$log" 's/^listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p')
    if [[ -z "$port" ]]; then
        echo "a network device simulator did not start:" >&2
        cat "$log" >&2
        exit 1
    fi
    echo "127.0.0.1:$port" >>"$work/fleet.txt"
done
printf 'demo\n' >"$work/password"
head -c 262144 /dev/urandom >"$work/firmware.spic32"
echo "inventory ($work/fleet.txt; the fourth device rejects the login):"
sed 's/^/    /' "$work/fleet.txt"
(cd "$work" && show_and_run "$larkspan_cli" upload firmware.spic32 --hosts fleet.txt --password-file password \
    --jobs 4 --report fleet-report.json)
echo "report fleet-report.json:"
cat "$work/fleet-report.json"

echo
echo "== Corlette: a load on a simulated programming station (one port, a pseudo-terminal)"
"$bootloader_sim" --row 0 --pty-file "$work/pty" --power-on-delay 2 --paced --exit-after 300 \
    >"$work/bootloader-sim.log" 2>&1 &
pids+=($!)
pty=$(wait_for_line "$work/pty" '1p')
if [[ -z "$pty" ]]; then
    echo "the bootloader simulator did not start:" >&2
    cat "$work/bootloader-sim.log" >&2
    exit 1
fi
export QV_EXTRA_SERIAL_PORTS="$pty"
# an image the simulated device (Alderon 6) takes as its own: its producer and hardware in the header
{
    printf 'SPIC32 Quorvane GmbH    ALDERON6-R2     '
    head -c $((65536 - 40)) /dev/urandom
} >"$work/station.spic32"
echo "the simulated device powers on 2 s after the start, on $pty"
(cd "$work" && show_and_run "$corlette_cli" load station.spic32 --port "$pty" --verify --wait 30 \
    --report station-report.json)
echo "report station-report.json:"
cat "$work/station-report.json"
