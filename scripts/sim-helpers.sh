# Shared by the scripts that run the programs against the device simulators; source it, do not run it.
#   qv_scratch NAME                 $work: a temporary folder; at exit every process in $pids is stopped and
#                                   $work removed; Ctrl+C ends the script with 130
#   qv_require FILE...              ends the script with 2 when one of the executables is missing
#   qv_wait_for_line FILE SED       prints the first match of SED in FILE, waiting up to 10 s for it
#   qv_start_network_sim SIM LOG [OPTION...]
#                                   starts a simulated networked device on a free port of 127.0.0.1;
#                                   sets $qv_port
#   qv_start_bootloader_sim SIM LOG [OPTION...]
#                                   starts a simulated bootloader device on a pseudo-terminal; sets $qv_pty

pids=()

qv_scratch() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    trap qv_cleanup EXIT
    trap 'exit 130' INT TERM
}

qv_cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf -- "$work"
}

qv_require() {
    local file
    for file in "$@"; do
        if [[ ! -x "$file" ]]; then
            echo "missing $file: build first (scripts/build.sh build)" >&2
            exit 2
        fi
    done
}

qv_wait_for_line() {
    local match=""
    for _ in $(seq 1 100); do
        match=$(sed -n "$2" "$1" 2>/dev/null | head -n 1)
        [[ -n "$match" ]] && break
        sleep 0.1
    done
    echo "$match"
}

qv_start_network_sim() {
    local simulator=$1 log=$2
    shift 2
    "$simulator" --port 0 "$@" >"$log" 2>&1 &
    pids+=($!)
    qv_port=$(qv_wait_for_line "$log" 's/^listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p')
    if [[ -z "$qv_port" ]]; then
        echo "the network device simulator did not start:" >&2
        cat "$log" >&2
        exit 1
    fi
}

qv_start_bootloader_sim() {
    local simulator=$1 log=$2
    shift 2
    "$simulator" --pty-file "$log.pty" "$@" >"$log" 2>&1 &
    pids+=($!)
    qv_pty=$(qv_wait_for_line "$log.pty" '1p')
    if [[ -z "$qv_pty" ]]; then
        echo "the bootloader simulator did not start:" >&2
        cat "$log" >&2
        exit 1
    fi
}
