#!/usr/bin/env bash
# Builds Sonotime with its tests and runs every test: the whole suite, the
# measurement core again under ThreadSanitizer, then the whole suite again under
# AddressSanitizer with UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc)
# A test that hangs fails after ten minutes (--timeout) instead of holding the whole run.

cmake -S . -B build -G Ninja -DSONOTIME_BUILD_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
echo "test.sh: plain build and suite done after ${SECONDS} s"

cmake -S . -B build-tsan -G Ninja -DSONOTIME_CORE_ONLY=ON -DSONOTIME_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 600
echo "test.sh: ThreadSanitizer step done after ${SECONDS} s"

# Memory errors, leaks and undefined behaviour anywhere in the suite. -O1 and line
# tables only (-g1: the reports still name file and line) keep the build and the
# run quick; any undefined behaviour fails its test. Leaks of third-party
# libraries are suppressed by name in the file below, ours never.
asan_flags="-O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B build-asan -G Ninja -DSONOTIME_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g1" \
    -DCMAKE_CXX_FLAGS="$asan_flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0" \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600
echo "test.sh: AddressSanitizer step done after ${SECONDS} s"
