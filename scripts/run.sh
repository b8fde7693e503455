#!/usr/bin/env bash
# Builds Sonotime and starts it. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DSONOTIME_BUILD_TESTS=OFF -DSONOTIME_BUILD_BENCH=OFF >/dev/null
cmake --build build
if [ -x build/app/sonotime ]; then
    exec build/app/sonotime "$@"
fi
exec build/cli/sonotime-cli --help
