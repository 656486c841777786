#!/usr/bin/env bash
# installer_under_wine.sh MSI VERSION NEXT_MSI NEXT_VERSION PROGRAM.exe...: the Windows installer under Wine
# (in $WINEPREFIX), as an IT department deploys it, silently:
#  1. MSI (version VERSION) installs every PROGRAM into Program Files\Quorvane, stripped of debug data (checked
#     with $QV_OBJDUMP), the windows (Larkspan.exe, Corlette.exe) with Start-menu entries; Programs and
#     Features holds one entry, for the machine (HKLM), with the version, the publisher, the icon and the
#     install folder.
#  2. With Larkspan.exe running from that folder, NEXT_MSI (the package of a later build, NEXT_VERSION)
#     installs over it: one entry stays, with the new version. Once Larkspan has ended and Windows has
#     restarted (wineboot --restart), every program is the new package's (the files in $QV_NEXT_FILES), the
#     folder holds nothing else, and the next start of Larkspan.exe and corlette-cli.exe reports NEXT_VERSION,
#     as do the windows' version resources.
#  3. MSI, now older than what is installed, refuses to install; the entry stays the new one.
#  4. The uninstall removes every file, the folder, the Start-menu entries and the entry.
# Every Wine step has a bound.
set -euo pipefail

msi=$1
version=$2
next_msi=$3
next_version=$4
shift 4
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
: "${QV_OBJDUMP:?QV_OBJDUMP must name the mingw-w64 objdump}"
: "${QV_NEXT_FILES:?QV_NEXT_FILES must name the folder of the programs of the next package}"
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY

folder="$WINEPREFIX/drive_c/Program Files/Quorvane"
# the Start menu for all users, where Windows puts a per-machine package's entries (ALLUSERS=1); Wine 8's
# installer puts them into the installing user's Start menu instead, so the entries are looked for in both
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvane"
user_menu="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quorvane"
products_key='HKLM\Software\Classes\Installer\Products'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
log=$(mktemp -d)
larkspan_pid=
cleanup() {
  if [ -n "$larkspan_pid" ]; then
    kill "$larkspan_pid" 2>/dev/null || true
  fi
  rm -rf "$log"
}
trap cleanup EXIT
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

windows_path() {
  echo "Z:$(realpath "$1" | tr / '\\')"
}

for package in "$msi" "$next_msi"; do
  if [ ! -f "$package" ]; then
    echo "no installer at $package" >&2
    exit 1
  fi
done
if [ -e "$folder" ] || [ -e "$menu" ] || [ -e "$user_menu" ]; then
  echo "the prefix holds an installation already: $folder" >&2
  exit 1
fi

# msiexec ACTION MSI: installs (/i) or removes (/x) silently; 3010 means done once Windows restarts (Wine
# hands on the low byte of the exit code: 194)
msiexec() {
  local code=0
  run 300 msiexec "$1" "$(windows_path "$2")" /qn || code=$?
  if [ $code -ne 0 ] && [ $code -ne 3010 ] && [ $code -ne 194 ]; then
    cat "$log/err" >&2
    fail "msiexec $1 $2 ended with $code"
    return 1
  fi
}

# entries: the Programs and Features entries of the package, one "KEY|NAME|VERSION|PUBLISHER|ICON|FOLDER" a line
entries() {
  run 120 reg query "$uninstall_key" /s || true
  tr -d '\r' <"$log/out" | awk -v OFS='|' '
    function flush() { if (name == "Quorvane Service Tools") print key, name, ver, pub, icon, loc }
    /^HKEY_/ { flush(); key = $0; name = ver = pub = icon = loc = ""; next }
    { line = $0; sub(/^ +/, "", line)
      field = line; sub(/ .*/, "", field)
      value = line; sub(/^[^ ]+ +REG_[A-Z_]+ +/, "", value)
      if (field == "DisplayName") name = value
      if (field == "DisplayVersion") ver = value
      if (field == "Publisher") pub = value
      if (field == "DisplayIcon") icon = value
      if (field == "InstallLocation") loc = value }
    END { flush() }'
}

# product_icon: the icon Windows Installer registered for the package (Programs and Features shows it; Windows
# also writes it as the entry's DisplayIcon, Wine only here), as a path in the prefix; empty when there is none
product_icon() {
  run 120 reg query "$products_key" /s || true
  local icon
  icon=$(tr -d '\r' <"$log/out" | awk '
    /^HKEY_/ { if (name == "Quorvane Service Tools" && icon != "") print icon; name = icon = ""; next }
    { field = $1; value = $0; sub(/^ *[^ ]+ +REG_[A-Z_]+ +/, "", value)
      if (field == "ProductName") name = value
      if (field == "ProductIcon") icon = value }
    END { if (name == "Quorvane Service Tools" && icon != "") print icon }' | head -n1)
  [ -z "$icon" ] || echo "$WINEPREFIX/drive_c/$(tr '\\' / <<<"${icon#[Cc]:\\}")"
}

# check_entry VERSION: exactly one entry, for VERSION, with its publisher, icon and folder
check_entry() {
  local lines
  lines=$(entries)
  echo "$lines"
  if [ "$(grep -c . <<<"$lines")" -ne 1 ]; then
    fail "Programs and Features holds $(grep -c . <<<"$lines") entries of the package, not one"
    return
  fi
  IFS='|' read -r _ _ shown publisher icon location <<<"$lines"
  [ "$shown" = "$1" ] || fail "the entry shows version '$shown', not $1"
  [ "$publisher" = "Quorvane GmbH" ] || fail "the entry's publisher is '$publisher'"
  if [ -z "$icon" ]; then
    icon=$(product_icon)
    [ -n "$icon" ] && [ -s "$icon" ] || fail "the entry has no icon (${icon:-none registered})"
  fi
  case $location in
    'C:\Program Files\Quorvane'*) ;;
    *) fail "the entry's install location is '$location', not C:\\Program Files\\Quorvane" ;;
  esac
}

# check_version PROGRAM VERSION: the installed PROGRAM --version says VERSION
check_version() {
  if run 120 "C:\\Program Files\\Quorvane\\$1" --version; then
    cat "$log/out"
    grep -qF "$2" "$log/out" || fail "$1 --version does not say $2"
  else
    cat "$log/out" "$log/err" >&2
    fail "the installed $1 --version failed"
  fi
}

echo "== install $msi"
msiexec /i "$msi" || exit 1
for program in "$@"; do
  if [ ! -f "$folder/$program" ]; then
    fail "$program is not in $folder"
    continue
  fi
  sections=$("$QV_OBJDUMP" -h "$folder/$program")
  ! grep -q '\.debug_' <<<"$sections" || fail "$program carries its debug data"
  grep -q '\.gnu_debuglink' <<<"$sections" || fail "$program does not name its debug file"
  case $program in
    Larkspan.exe | Corlette.exe)
      entry="$menu/${program%.exe}.lnk"
      [ -f "$entry" ] || entry="$user_menu/${program%.exe}.lnk"
      if [ -f "$entry" ]; then
        # the entry leads to the installed program
        grep -qa "Quorvane" "$entry" || fail "$entry does not lead to $folder"
      else
        fail "no Start-menu entry ${program%.exe}.lnk in $menu or $user_menu"
      fi
      ;;
  esac
done
ls -1 "$folder" "$menu" "$user_menu" 2>/dev/null || true
check_entry "$version"
[ ! -f "$folder/corlette-cli.exe" ] || check_version corlette-cli.exe "$version"

running=no
if [ -f "$folder/Larkspan.exe" ]; then
  # started from a folder of its own, so that it writes no settings into Program Files
  mkdir -p "$log/start"
  (cd "$log/start" && exec timeout 900 wine 'C:\Program Files\Quorvane\Larkspan.exe' \
     </dev/null >"$log/larkspan.out" 2>&1) &
  larkspan_pid=$!
  # running once Wine's loader has become the program (its command line is the program's path)
  for _ in $(seq 120); do
    for child in $(pgrep -P "$larkspan_pid" || true); do
      if tr '\0' ' ' <"/proc/$child/cmdline" 2>/dev/null | grep -qF 'Quorvane\Larkspan.exe'; then
        running=yes
      fi
    done
    [ $running = no ] || break
    kill -0 "$larkspan_pid" 2>/dev/null || break
    sleep 1
  done
  [ $running = yes ] || fail "the installed Larkspan.exe did not start: $(cat "$log/larkspan.out")"
fi

echo "== install $next_msi over it (Larkspan.exe running: $running)"
msiexec /i "$next_msi" || exit 1
check_entry "$next_version"
if [ -n "$larkspan_pid" ]; then
  kill "$larkspan_pid" 2>/dev/null || true
  wait "$larkspan_pid" 2>/dev/null || true
  larkspan_pid=
fi
echo "== restart"
run 300 wineboot --restart || fail "wineboot --restart failed"
run 120 wineserver --wait || true

for program in "$@"; do
  cmp -s "$folder/$program" "$QV_NEXT_FILES/$program" || fail "$program is not the next package's"
done
extra=$(cd "$folder" && ls -A | grep -vxF -f <(printf '%s\n' "$@") || true)
[ -z "$extra" ] || fail "the upgrade left stray files in $folder: $(tr '\n' ' ' <<<"$extra")"
[ ! -f "$folder/Larkspan.exe" ] || check_version Larkspan.exe "$next_version"
# the version resources, which Explorer and the IT department's inventory read, carry the version too
for program in Larkspan.exe Corlette.exe; do
  if [ -f "$folder/$program" ] && ! strings -el "$folder/$program" | grep -qxF "$next_version"; then
    fail "the version resource of $program does not hold $next_version"
  fi
done
[ ! -f "$folder/corlette-cli.exe" ] || check_version corlette-cli.exe "$next_version"

echo "== the older package refuses to install over the newer"
if run 300 msiexec /i "$(windows_path "$msi")" /qn; then
  fail "the older package $msi installed over the newer one"
fi
check_entry "$next_version"

echo "== uninstall"
msiexec /x "$next_msi" || true
for program in "$@"; do
  [ ! -e "$folder/$program" ] || fail "$program is still in $folder"
done
[ ! -e "$folder" ] || fail "$folder is still there: $(ls -A "$folder" | tr '\n' ' ')"
for place in "$menu" "$user_menu"; do
  [ ! -e "$place" ] || fail "the Start-menu folder $place is still there: $(ls -A "$place" | tr '\n' ' ')"
done
left=$(entries)
[ -z "$left" ] || fail "Programs and Features still holds: $left"
exit $status
