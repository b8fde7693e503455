#!/usr/bin/env bash
# Measures the window's memory with long runs: the program under Xvfb with openbox, once with
# no file (the empty window) and once for each FILE given (a recording or a document, opened
# from the command line). It waits until the tables are there (a recording: its run's journal
# appears in the cache folder; either way: the program has gone quiet), then prints the
# seconds that took and VmRSS and VmHWM from /proc/PID/status.
#
# Usage: scripts/measure-memory.sh [-p PROGRAM] [-d DISPLAY] [FILE ...]
#   -p  the program (default build/app/sonotime)
#   -d  the X display number to use (default 61)
#   --fixtures FOLDER   makes the long fixtures in FOLDER and measures them: recordings of
#                       10 minutes and 1 hour, a document of eight 1-hour runs (about 2.5 GB
#                       on disk; build/bench/long_fixture makes them)
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/app/sonotime
display=61
files=()
while [ $# -gt 0 ]; do
    case $1 in
        -p) program=$2; shift 2 ;;
        -d) display=$2; shift 2 ;;
        --fixtures)
            folder=$2
            shift 2
            mkdir -p "$folder"
            fixture=build/bench/long_fixture
            [ -s "$folder/10min.wav" ] || "$fixture" wav "$folder/10min.wav" 600
            [ -s "$folder/1h.wav" ] || "$fixture" wav "$folder/1h.wav" 3600
            [ -s "$folder/8h.sonotime" ] || "$fixture" document "$folder/8h.sonotime" \
                "$folder/1h.wav" 8
            files+=("$folder/10min.wav" "$folder/1h.wav" "$folder/8h.sonotime")
            ;;
        *) files+=("$1"); shift ;;
    esac
done

scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
export DISPLAY=:$display
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
status_mib() { awk -v key="$2:" '$1 == key {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
now() { date +%s.%N; }

# Waits until `pid` has used less than a tenth of a core for two seconds on end.
wait_quiet() {
    local pid=$1 quiet=0 last used
    last=$(cpu_of "$pid")
    while [ "$quiet" -lt 4 ]; do
        sleep 0.5
        used=$(cpu_of "$pid")
        if [ $((used - last)) -le $((ticks / 20)) ]; then quiet=$((quiet + 1)); else quiet=0; fi
        last=$used
    done
}

# measure NAME [FILE]
measure() {
    local name=$1 home journal="" start tables="" app
    shift
    home=$(mktemp -d -p "$scratch")
    start=$(now)
    # A fresh home: no settings or cache from an earlier start change the figures.
    HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache \
        "$program" --source demo "$@" >"$home/log" 2>&1 &
    app=$!
    pids+=("$app")
    for _ in $(seq 100); do
        xdotool search --pid "$app" --onlyvisible --name . >/dev/null 2>&1 && break
        sleep 0.2
    done
    if [ $# -gt 0 ] && [[ $1 != *.sonotime ]]; then
        for _ in $(seq 600); do
            journal=$(find "$home/cache" -name '*.sonotime' 2>/dev/null | head -1)
            [ -n "$journal" ] && break
            sleep 0.05
        done
        [ -n "$journal" ] || { echo "measure-memory: $name: no run after 30 s" >&2; }
        tables=$(echo "$(now) - $start" | bc)
    fi
    wait_quiet "$app"
    [ -n "$tables" ] || tables=$(echo "$(now) - $start - 2" | bc)
    printf '%-14s tables after %5.2f s   VmRSS %7s MiB   VmHWM %7s MiB\n' "$name" "$tables" \
        "$(status_mib "$app" VmRSS)" "$(status_mib "$app" VmHWM)"
    kill "$app"
    wait "$app" 2>/dev/null || true
}

measure "empty window"
for file in "${files[@]}"; do
    measure "$(basename "$file")" "$file"
done
