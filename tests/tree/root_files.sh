#!/usr/bin/env bash
# Fails when the top of the source tree holds a file that is not one of the project's own: a log, a settings
# file or a picture that a run left there and that would otherwise be committed by mistake. Checks what git
# tracks and what it would pick up (untracked, not ignored); outside a git checkout there is nothing to check.
set -euo pipefail
cd "$1"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "not a git checkout: nothing to check"; exit 0; }

allowed=(.ci .clang-format .gitignore CMakeLists.txt README.md
         bench cmake corlette docs larkspan platform qt resources scripts sim tests)

strays=()
while IFS= read -r entry; do
  entry=${entry%%/*}
  found=0
  for name in "${allowed[@]}"; do
    [ "$entry" = "$name" ] && { found=1; break; }
  done
  [ "$found" -eq 1 ] || strays+=("$entry")
done < <({ git ls-files; git ls-files --others --exclude-standard; } | sort -u)

if [ "${#strays[@]}" -gt 0 ]; then
  printf 'stray entry at the top of the tree (delete it, or keep it out with .gitignore): %s\n' \
    $(printf '%s\n' "${strays[@]}" | sort -u)
  exit 1
fi
echo "top of the tree: only the project's own entries"
