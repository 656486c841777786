#!/usr/bin/env bash
# installer_under_wine.sh MSI VERSION PROGRAM.exe...: installs the Windows installer silently under Wine (in
# $WINEPREFIX), checks that every PROGRAM is in Program Files\Quorvane and that the windows (Larkspan.exe,
# Corlette.exe) have their Start-menu entries, runs corlette-cli.exe --version from the installed folder when the
# package holds it, uninstalls silently and checks that the files, the folder and the entries are gone.
# Every Wine step has a bound.
set -euo pipefail

msi=$1
version=$2
shift 2
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY

folder="$WINEPREFIX/drive_c/Program Files/Quorvane"
# the Start menu for all users, as Windows uses it for a per-machine package; Wine 8's installer puts the
# entries into the installing user's Start menu instead, so the entries are looked for in both
menus=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvane"
       "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quorvane")
msi_windows="Z:$(realpath "$msi" | tr / '\\')"
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
status=0

fail() {
  echo "FAILED: $*" >&2
  status=1
}

# run SECONDS PROGRAM ARGS...: a Wine program with a bound; its output in $log/out
run() {
  local bound=$1
  shift
  timeout "$bound" wine "$@" </dev/null >"$log/out" 2>"$log/err"
}

if [ ! -f "$msi" ]; then
  echo "no installer at $msi" >&2
  exit 1
fi
if [ -e "$folder" ] || [ -e "${menus[0]}" ] || [ -e "${menus[1]}" ]; then
  echo "the prefix holds an installation already: $folder" >&2
  exit 1
fi

# menu_entry NAME: the Start-menu entry NAME.lnk, wherever it is; empty when there is none
menu_entry() {
  local menu
  for menu in "${menus[@]}"; do
    if [ -f "$menu/$1.lnk" ]; then
      echo "$menu/$1.lnk"
      return
    fi
  done
}

echo "== install $msi"
if ! run 300 msiexec /i "$msi_windows" /qn; then
  cat "$log/err" >&2
  echo "msiexec /i failed" >&2
  exit 1
fi
for program in "$@"; do
  [ -f "$folder/$program" ] || fail "$program is not in $folder"
  case $program in
    Larkspan.exe | Corlette.exe)
      entry=$(menu_entry "${program%.exe}")
      [ -n "$entry" ] || fail "no Start-menu entry ${program%.exe}.lnk in ${menus[*]}"
      # the entry leads to the installed program
      [ -z "$entry" ] || grep -qa "Quorvane" "$entry" || fail "$entry does not lead to $folder"
      ;;
  esac
done
ls -1 "$folder" "${menus[@]}" 2>/dev/null || true

if [ -f "$folder/corlette-cli.exe" ]; then
  echo "== corlette-cli.exe --version, installed"
  if run 120 'C:\Program Files\Quorvane\corlette-cli.exe' --version; then
    cat "$log/out"
    grep -q "$version" "$log/out" || fail "corlette-cli.exe --version does not say $version"
  else
    cat "$log/out" "$log/err" >&2
    fail "the installed corlette-cli.exe --version failed"
  fi
fi

echo "== uninstall"
if ! run 300 msiexec /x "$msi_windows" /qn; then
  cat "$log/err" >&2
  fail "msiexec /x failed"
fi
for program in "$@"; do
  [ ! -e "$folder/$program" ] || fail "$program is still in $folder"
done
[ ! -e "$folder" ] || fail "$folder is still there: $(ls -A "$folder" | tr '\n' ' ')"
for menu in "${menus[@]}"; do
  [ ! -e "$menu" ] || fail "the Start-menu folder $menu is still there: $(ls -A "$menu" | tr '\n' ' ')"
done
exit $status
