#!/usr/bin/env bash
# Runs docs/ansible/site-update.yml with ansible-playbook over a local connection against two simulated sites
# on loopback: site-a's devices all take the firmware, one of site-b's rejects the login. Both reports come
# back, fit the reports' schema and say what happened; site-b fails in the recap, site-a does not.
# usage: site_update_test.sh PLAYBOOK LARKSPAN_CLI DEVICE_SIM REPORT_SCHEMA_CHECK
set -euo pipefail

playbook=$1
cli=$2
sim=$3
check=$4
# no word that a path or a log line could hold by chance
password=Site-Pass-7q2x

if ! command -v ansible-playbook >/dev/null; then
  echo "ansible-playbook is missing: scripts/install-deps.sh installs ansible-core" >&2
  exit 1
fi

work=$(mktemp -d /tmp/qv-ansible-test.XXXXXX)
sims=()
cleanup() {
  for pid in "${sims[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a simulator with ARGS; waits (bounded) for its COUNT "listening on" lines; writes their addresses
# into NAME.addr.
start_sim() {
  local name=$1 count=$2
  shift 2
  "$sim" --port 0 --max-seconds 300 --password "$password" "$@" >"$work/$name.out" 2>&1 &
  sims+=($!)
  for _ in $(seq 1 300); do
    if [ "$(grep -c '^listening on ' "$work/$name.out" || true)" -ge "$count" ]; then
      sed -n 's/^listening on \([^ ]*\) .*/\1/p' "$work/$name.out" >"$work/$name.addr"
      return 0
    fi
    sleep 0.1
  done
  echo "simulator $name did not start:" >&2
  cat "$work/$name.out" >&2
  return 1
}

start_sim site-a 2 --devices 2
start_sim site-b-ok 1
start_sim site-b-bad 1 --mode reject-login
mapfile -t site_a <"$work/site-a.addr"
mapfile -t site_b_ok <"$work/site-b-ok.addr"
mapfile -t site_b_bad <"$work/site-b-bad.addr"
printf '%s\n' "${site_a[@]}" >"$work/devices-a.txt"
printf '%s\n# the rejecting one\n%s tech2\n' "${site_b_ok[0]}" "${site_b_bad[0]}" >"$work/devices-b.txt"

head -c 4096 /dev/urandom >"$work/QV410_3.10.spic32"
mkdir -p "$work/ansible-home" "$work/reports"
: >"$work/ansible.cfg"
cat >"$work/sites.ini" <<INI
[sites]
site-a devices_file=$work/devices-a.txt work_dir=$work/site-a
site-b devices_file=$work/devices-b.txt work_dir=$work/site-b

[sites:vars]
ansible_connection=local
ansible_python_interpreter=/usr/bin/python3
INI
cat >"$work/vars.yml" <<VARS
larkspan_cli: $cli
firmware: $work/QV410_3.10.spic32
reports_dir: $work/reports
larkspan_password: $password
jobs: 2
VARS

status=0
ANSIBLE_CONFIG=$work/ansible.cfg ANSIBLE_HOME=$work/ansible-home ANSIBLE_LOCAL_TEMP=$work/ansible-home/tmp \
  ANSIBLE_REMOTE_TEMP=$work/ansible-home/remote ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 \
  ansible-playbook -i "$work/sites.ini" "$playbook" -e "@$work/vars.yml" >"$work/play.out" 2>&1 || status=$?
cat "$work/play.out"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
# 2: a host failed
[ "$status" -eq 2 ] || fail "ansible-playbook ended with $status, not 2 (site-b failed)"
grep -Eq '^site-a +: ok=[0-9]+ +changed=[0-9]+ +unreachable=0 +failed=0' "$work/play.out" || fail "site-a did not succeed"
grep -Eq '^site-b +: .*failed=1' "$work/play.out" || fail "site-b did not fail"
grep -q 'site-b: 1 device(s) failed' "$work/play.out" || fail "site-b's failure does not say how many"
"$check" "$work/reports/site-a.json" "$work/reports/site-b.json" || fail "a report does not fit the schema"

python3 - "$work/reports" "${site_a[@]}" "${site_b_bad[0]}" <<'PY'
import json, sys
reports, a1, a2, bad = sys.argv[1:]
a = json.load(open(f"{reports}/site-a.json"))
b = json.load(open(f"{reports}/site-b.json"))
def addr(entry):
    return f"{entry['id']['host']}:{entry['id']['port']}"
assert a["exit_code"] == 0 and a["counts"]["ok"] == 2 and a["counts"]["total"] == 2, a
assert sorted(addr(d) for d in a["devices"]) == sorted([a1, a2]), a
assert a["file"]["size"] == 4096, a
assert b["exit_code"] == 1 and b["counts"]["ok"] == 1 and b["counts"]["failed"] == 1, b
failed = [d for d in b["devices"] if d["result"] == "failed"]
assert [addr(d) for d in failed] == [bad] and failed[0]["login"] == "tech2", b
PY
# the password never stays on a site's host, and never shows in the play's output
[ ! -e "$work/site-a/password" ] && [ ! -e "$work/site-b/password" ] || fail "a password file was left"
! grep -q "$password" "$work/play.out" || fail "the password shows in the play's output"
echo "both sites updated as expected"
