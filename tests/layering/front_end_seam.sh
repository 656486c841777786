#!/usr/bin/env bash
# Fails when a Corlette front end reaches past the engine's commands into the controller: its class, its shared
# state or the dialog's control ids (the windows need the ids to build their controls; the command-line tool
# needs none of them). Tests and benchmarks, too, state commands and read what the user or the device sees: only
# the controller's own test drives its timer and reads its state through the probe.
set -euo pipefail
cd "$1"
inner='#include "corlette/engine/(corlette_dlg|controller_shared)\.h"'
found=$(grep -rnE "$inner" corlette/cli corlette/qt corlette/win32 || true)
ids=$(grep -rnE '#include "corlette/engine/control_ids\.h"|\bkId[A-Z][A-Za-z]*\b|\bOnTimer\b' corlette/cli || true)
probe=$(grep -rnE 'controller_probe\.h|controller_shared\.h|\bControllerProbe\b|\bControllerStateOf\b|\bControllerInternals\b' \
          tests bench --include='*.cpp' --include='*.h' |
        grep -vE '^tests/corlette/engine/controller_(test\.cpp|probe\.h):' || true)
if [ -n "$found$ids$probe" ]; then
  printf 'a front end, test or benchmark reaches into the controller:\n%s\n' "$found$ids$probe"
  exit 1
fi
echo "the front ends, tests and benchmarks reach the controller only through the engine's commands"
