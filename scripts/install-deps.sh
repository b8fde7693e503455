#!/usr/bin/env bash
# Installs the Debian packages Sonotime needs, skipping those already present.
# Usage: scripts/install-deps.sh [run|test]
set -euo pipefail

base=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev libx11-dev portaudio19-dev
      libpulse-dev libsndfile1-dev libcli11-dev libsqlitecpp-dev libsqlite3-dev libxlsxwriter-dev
      libqrencode-dev zlib1g-dev fonts-liberation2 fonts-dejavu-core
      dpkg-dev)
test_extra=(libgtest-dev libgmock-dev libbenchmark-dev pulseaudio pulseaudio-utils
            libasound2-plugins xvfb openbox xclip xdotool imagemagick poppler-utils sox unzip
            desktop-file-utils appstream chromium)

wanted=("${base[@]}")
if [ "${1:-run}" = test ]; then
    wanted+=("${test_extra[@]}")
fi

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
else
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
