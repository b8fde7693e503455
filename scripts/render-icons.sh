#!/usr/bin/env bash
# Renders the program icon's PNG sizes into resources/icons/hicolor (committed, so the build
# needs no SVG converter) and the contact sheet of all pictures into docs/toolbar-pictures.png.
# Run it after changing a picture. Usage: scripts/render-icons.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target sonotime_render_icons
export QT_QPA_PLATFORM=offscreen
"$build/resources/sonotime_render_icons" hicolor resources/icons/hicolor
"$build/resources/sonotime_render_icons" sheet docs/toolbar-pictures.png
echo "Wrote resources/icons/hicolor/*/apps/sonotime.png and docs/toolbar-pictures.png"
