#!/usr/bin/env bash
# Fails when a Corlette front end reaches past the engine's commands into the controller: its class, its shared
# state or the dialog's control ids (the windows need the ids to build their controls; the command-line tool
# needs none of them).
set -euo pipefail
cd "$1"
inner='#include "corlette/engine/(corlette_dlg|controller_shared)\.h"'
found=$(grep -rnE "$inner" corlette/cli corlette/qt corlette/win32 || true)
ids=$(grep -rnE '#include "corlette/engine/control_ids\.h"|\bkId[A-Z][A-Za-z]*\b|\bOnTimer\b' corlette/cli || true)
if [ -n "$found$ids" ]; then
  printf 'a front end reaches into the controller:\n%s\n' "$found$ids"
  exit 1
fi
echo "the front ends reach the controller only through the engine's commands"
