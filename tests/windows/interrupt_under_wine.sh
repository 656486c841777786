#!/usr/bin/env bash
# interrupt_under_wine.sh PROGRAM: starts PROGRAM (interrupt-probe.exe) under Wine, waits until it says
# "waiting", sends SIGINT to its process as a terminal's Ctrl+C would, and expects "interrupted" and exit code
# 130: Wine hands the signal to the program's console control handler as CTRL_C_EVENT. WINEPREFIX comes from
# the environment. Every wait has a bound.
set -euo pipefail

program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

wine "$program" </dev/null >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 600); do
  grep -q '^waiting' "$work/out" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^waiting' "$work/out"; then
  echo "the probe did not start; output:" >&2
  cat "$work/out" "$work/err" >&2
  kill -KILL "$pid" 2>/dev/null || true
  exit 1
fi

kill -INT "$pid"
status=0
# the probe ends by itself after a minute without an interrupt; this bound is only the last resort
for _ in $(seq 900); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" || status=$?

if [ "$status" -ne 130 ] || ! grep -q '^interrupted' "$work/out"; then
  echo "expected exit code 130 and \"interrupted\", got $status; output:" >&2
  cat "$work/out" "$work/err" >&2
  exit 1
fi
echo "Ctrl+C reached the program: exit code $status"
