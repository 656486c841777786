#!/usr/bin/env bash
# check_imports.sh OBJDUMP PROGRAM.exe...: fails when a program imports a DLL that is not part of Windows
# itself, so that the .exe files run on a bare Windows machine with nothing installed beside them.
set -euo pipefail

objdump=$1
shift

# Windows' own libraries (names compared in upper case); the windows also draw with GDI32 and take the
# common controls and file dialogs from COMCTL32 and COMDLG32, and corlette-cli asks SETUPAPI what a port is. The C runtime is Windows' msvcrt.dll or the
# Universal C Runtime's api-ms-win-crt-* forwarders, both part of every supported Windows.
allowed='^(KERNEL32|ADVAPI32|WS2_32|BCRYPT|USER32|GDI32|COMCTL32|COMDLG32|SETUPAPI|MSVCRT|UCRTBASE|API-MS-WIN-[A-Z0-9-]+)\.DLL$'

status=0
for program in "$@"; do
  if [ ! -f "$program" ]; then
    echo "$program: missing" >&2
    status=1
    continue
  fi
  if ! imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p'); then
    echo "$program: $objdump could not read it" >&2
    status=1
    continue
  fi
  if [ -z "$imports" ]; then
    echo "$program: no imports found (not a Windows program?)" >&2
    status=1
    continue
  fi
  while IFS= read -r dll; do
    if [[ ! "${dll^^}" =~ $allowed ]]; then
      echo "$program: needs $dll, which Windows does not bring" >&2
      status=1
    fi
  done <<<"$imports"
  echo "$(basename "$program"): $(tr '\n' ' ' <<<"$imports")"
done
exit $status
