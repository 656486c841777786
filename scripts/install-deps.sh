#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, and nothing when all are there.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core
  libgtest-dev libgmock-dev googletest libcli11-dev nlohmann-json3-dev libssl-dev
  xvfb xauth
  g++-mingw-w64-x86-64-posix wine wine64
  # the Windows installer (an MSI)
  wixl
  clang libclang-rt-14-dev
  # Qt's own texts in the user's language; the Arial-metric face the Larkspan window lays out with
  qt6-translations-l10n fonts-liberation2
  # the Debian package and its checks: shlibdeps, menu entries, man pages
  dpkg-dev file desktop-file-utils man-db groff-base
  # screenshots of the windows on a virtual display (Wine's own fonts draw the caption buttons under Wine)
  python3 x11-utils fonts-wine
  # the test stages run in a network namespace with only loopback up
  iproute2
  # the Ansible example's test (docs/ansible) runs its playbook over a local connection
  ansible-core
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
