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
larkspan_cli="$build_dir/larkspan/cli/larkspan-cli"
corlette_cli="$build_dir/corlette/cli/corlette-cli"
network_sim="$build_dir/sim/network/larkspan-device-sim"
bootloader_sim="$build_dir/sim/bootloader/bootloader-sim"
source "$(dirname "${BASH_SOURCE[0]}")/sim-helpers.sh"

qv_scratch qv-cli-demo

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
qv_require "$larkspan_cli" "$network_sim"
: >"$work/fleet.txt"
for mode in none none none reject-login none; do
    qv_start_network_sim "$network_sim" "$work/device-${#pids[@]}.log" --password demo --mode "$mode" \
        --page-delay-ms 2 --max-seconds 300
    echo "127.0.0.1:$qv_port" >>"$work/fleet.txt"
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
if [[ ! -x "$corlette_cli" ]]; then
    echo "$corlette_cli is not built in this tree; this part is left out"
    exit 0
fi
qv_require "$bootloader_sim"
qv_start_bootloader_sim "$bootloader_sim" "$work/bootloader-sim.log" --row 0 --power-on-delay 2 --paced \
    --exit-after 300
pty=$qv_pty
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
