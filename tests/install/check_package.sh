#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks what it holds:
#   check_package.sh BUILD_DIR VERSION PROGRAM...
# the programs in usr/bin, each answering --version with VERSION without a display and with its man page (which
# man and groff read without a warning), both menu entries (valid for desktop-file-validate) with their icons in
# every size, the command-line tools' bash completion (which a plain bash loads), dependencies on Qt and the
# fonts, and no simulator, test or benchmark.
set -euo pipefail

build_dir=$1
version=$2
shift 2
programs=("$@")

work=$(mktemp -d "${TMPDIR:-/tmp}/package-test.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! cpack --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack did not build the package" >&2
    exit 1
fi
debs=("$work"/out/quorvane-tools_"$version"_*.deb)
if [[ ! -f "${debs[0]}" ]]; then
    echo "FAIL: no quorvane-tools_${version}_*.deb in $(ls "$work/out")" >&2
    exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb")"

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
expect_file() {
    grep -qxF -- "$1" "$work/contents" || fail "the package lacks $1"
}

for program in "${programs[@]}"; do
    expect_file "/usr/bin/$program"
    expect_file "/usr/share/man/man1/$program.1.gz"
    if [[ $program == *-cli ]]; then
        expect_file "/usr/share/bash-completion/completions/$program"
    fi
done
for app in larkspan corlette; do
    expect_file "/usr/share/applications/$app.desktop"
    for size in 16 32 48 64 128 256; do
        expect_file "/usr/share/icons/hicolor/${size}x${size}/apps/$app.png"
    done
done
if grep -Ei 'sim|test|bench' "$work/contents"; then
    fail "the package holds a simulator, test or benchmark (above)"
fi
if [[ $(grep -c '^/usr/bin/.' "$work/contents") -ne ${#programs[@]} ]]; then
    fail "usr/bin holds other programs than ${programs[*]}: $(grep '^/usr/bin/.' "$work/contents" | tr '\n' ' ')"
fi

depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libqt6widgets6 qt6-qpa-plugins fonts-liberation2 fonts-dejavu-core; do
    [[ "$depends" == *"$dependency"* ]] || fail "Depends lacks $dependency: $depends"
done

dpkg-deb -x "$deb" "$work/root"
for app in larkspan corlette; do
    desktop-file-validate "$work/root/usr/share/applications/$app.desktop" || fail "$app.desktop is not valid"
done
for program in "${programs[@]}"; do
    page="$work/root/usr/share/man/man1/$program.1.gz"
    warnings=$(zcat "$page" | LC_ALL=C groff -ww -z -man 2>&1) || fail "groff cannot read the man page of $program"
    [[ -z "$warnings" ]] || fail "the man page of $program has warnings: $warnings"
    LC_ALL=C MANWIDTH=80 man -l "$page" >/dev/null 2>"$work/man.err" || fail "man cannot show the man page of $program"
    [[ ! -s "$work/man.err" ]] || fail "man warns on $program: $(cat "$work/man.err")"
    # without any display, as on a server
    answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/root/usr/bin/$program" --version 2>&1) ||
        fail "$program --version failed: $answer"
    [[ "$answer" == *"$version"* ]] || fail "$program --version says '$answer', not $version"
    completion="$work/root/usr/share/bash-completion/completions/$program"
    if [[ $program == *-cli && -f $completion ]]; then
        # as bash-completion loads it: sourced, it must define the completion of the program named like it
        bash --norc --noprofile -c 'source "$1" && complete -p "$2"' x "$completion" "$program" >/dev/null 2>&1 ||
            fail "the bash completion of $program does not load or does not complete $program"
    fi
done

if [[ $failures -ne 0 ]]; then
    exit 1
fi
echo "package holds ${programs[*]}, both menu entries, their icons, man pages and bash completion"
