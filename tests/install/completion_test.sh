#!/usr/bin/env bash
# The bash completion of both command-line tools, sourced into a plain bash and asked as bash asks it:
#   completion_test.sh COMPLETION_FILE CORLETTE_CLI LARKSPAN_CLI BOOTLOADER_SIM
# A simulated device's pseudo-terminal is the port list's one port; a sysfs tree and a by-id folder built here
# give it a USB adapter's identity, so that -p offers its name, its serial number and its by-id link.
set -euo pipefail

completion=$1
corlette=$2
larkspan=$3
sim=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/completion-test.XXXXXX")
sim_pid=""
cleanup() {
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf -- "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

"$sim" --pty-file "$work/pty" </dev/null >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
    [[ -s $work/pty ]] && break
    sleep 0.1
done
[[ -s $work/pty ]] || { cat "$work/sim.log" >&2; echo "FAIL: the simulator did not start" >&2; exit 1; }
pty=$(head -n1 "$work/pty")
number=${pty##*/}
usb=$work/sys/devices/usb1/1-4
mkdir -p "$usb/1-4:1.0/tty/$number" "$work/sys/class/tty" "$work/by-id"
printf '0403\n' >"$usb/idVendor"
printf '6015\n' >"$usb/idProduct"
printf 'QV7SIM01\n' >"$usb/serial"
ln -s ../.. "$usb/1-4:1.0/tty/$number/device"
ln -s "$usb/1-4:1.0/tty/$number" "$work/sys/class/tty/$number"
ln -s "$pty" "$work/by-id/usb-Quorvane_Station_Adapter_QV7SIM01-if00-port0"
mkdir "$work/files"
touch "$work/files/firmware.spic32" "$work/files/flash.spic32"

mkdir "$work/bin"
ln -s "$corlette" "$work/bin/corlette-cli"
ln -s "$larkspan" "$work/bin/larkspan-cli"

# completions LINE: what bash offers with the cursor at the end of LINE, one a line, sorted
completions() {
    (
        cd "$work/files"
        PATH="$work/bin:$PATH" QV_EXTRA_SERIAL_PORTS="$pty" QV_SYSFS_ROOT="$work/sys" \
            QV_SERIAL_BY_ID_FOLDER="$work/by-id" bash --norc --noprofile -c '
            source "$1" || exit 3
            COMP_LINE=$2
            COMP_POINT=${#COMP_LINE}
            read -ra COMP_WORDS <<<"$COMP_LINE"
            [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            registration=$(complete -p "${COMP_WORDS[0]}") || exit 4
            function=${registration#*-F }
            function=${function%% *}
            "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]:-}"
            printf "%s\n" "${COMPREPLY[@]}" | sort' x "$completion" "$1"
    )
}

# expect LINE WORD...: each WORD is among the completions of LINE
expect() {
    local line=$1 got word
    shift
    got=$(completions "$line") || { fail "'$line': the completion failed ($?)"; return; }
    for word in "$@"; do
        grep -qxF -- "$word" <<<"$got" || fail "'$line' does not offer $word; it offers: $(tr '\n' ' ' <<<"$got")"
    done
}

# expect_only LINE WORD...: the completions of LINE are exactly the WORDs
expect_only() {
    local line=$1 got
    shift
    got=$(completions "$line") || { fail "'$line': the completion failed"; return; }
    [[ $got == "$(printf '%s\n' "$@" | sort)" ]] || fail "'$line' offers: $(tr '\n' ' ' <<<"$got"); expected: $*"
}

expect_only "corlette-cli " info load ports readout verify
expect_only "corlette-cli re" readout
expect "corlette-cli load --" --port --device --wait --verify --watch --report
expect_only "corlette-cli ports --j" --json
expect "corlette-cli info --port " "${pty#/dev/}" usb-serial:QV7SIM01 \
    "$work/by-id/usb-Quorvane_Station_Adapter_QV7SIM01-if00-port0"
# bash breaks the word at the colon: only the part after it is replaced
expect_only "corlette-cli load firmware.spic32 --port usb-serial:QV" QV7SIM01
expect_only "corlette-cli load --device " 0 1 2 3
expect_only "corlette-cli info --wait " 
expect_only "corlette-cli verify fl" flash.spic32
expect_only "larkspan-cli " download merge-reports upload
expect "larkspan-cli upload --" --host --hosts --jobs --report
expect_only "larkspan-cli upload --host " 
expect_only "larkspan-cli upload fi" firmware.spic32

if [[ $failures -ne 0 ]]; then
    exit 1
fi
echo "the completion offers the subcommands, options, ports and files"
