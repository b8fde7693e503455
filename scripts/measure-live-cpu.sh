#!/usr/bin/env bash
# Measures what a live run of the simulated gate costs the windowed program: the
# window at 1920x1080 under Xvfb with openbox, the level-crossing display with all
# three columns, driven by the keyboard as a user would. After a warm-up (by default
# past 300 crossings, so that every table is full) it reads the process's CPU time
# from /proc over back-to-back windows and prints each as a percentage of one core,
# with the share of each thread and of the X server.
#
# Usage: scripts/measure-live-cpu.sh [PROGRAM] [WARMUP_S] [WINDOW_S] [WINDOWS]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/app/sonotime}
warmup=${2:-250}
window=${3:-60}
windows=${4:-4}

display=:$((90 + RANDOM % 100))
scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pids+=("$xvfb")
sleep 1
export DISPLAY=$display
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
# A fresh home: no settings from an earlier run change the window.
HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache \
    "$program" --source demo >/dev/null 2>&1 &
app=$!
pids+=("$app")

window_id=""
for _ in $(seq 50); do
    window_id=$(xdotool search --pid "$app" --onlyvisible --name . 2>/dev/null | head -1 || true)
    [ -n "$window_id" ] && break
    sleep 0.2
done
[ -n "$window_id" ] || { echo "measure-live-cpu: the window did not appear" >&2; exit 1; }
xdotool windowactivate --sync "$window_id" windowsize --sync "$window_id" 1920 1080
sleep 1
# View > Level crossing with its three columns (time instants, differences, speeds),
# then Measuremet > Start.
for downs in "Down Down" "Down Down Down" "Down Down Down Down" "Down Down Down Down Down"; do
    # shellcheck disable=SC2086
    xdotool key --delay 150 alt+v $downs Return
    sleep 0.5
done
xdotool key --delay 150 alt+f Right Return
echo "measure-live-cpu: $(xdotool getwindowgeometry "$window_id" | tail -1 | xargs);" \
    "warming up for $warmup s"
sleep "$warmup"

ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "$1" 2>/dev/null || echo 0; }
declare -A before
for w in $(seq "$windows"); do
    app_start=$(cpu_of "/proc/$app/stat")
    x_start=$(cpu_of "/proc/$xvfb/stat")
    for task in /proc/"$app"/task/*; do before[$task]=$(cpu_of "$task/stat"); done
    sleep "$window"
    app_end=$(cpu_of "/proc/$app/stat")
    x_end=$(cpu_of "/proc/$xvfb/stat")
    threads=""
    for task in /proc/"$app"/task/*; do
        used=$(($(cpu_of "$task/stat") - ${before[$task]:-0}))
        [ "$used" -gt 0 ] || continue
        threads+=" ${task##*/}:$(tr ' ' _ <"$task/comm")=$(echo "scale=2; 100 * $used / $ticks / $window" | bc)"
    done
    printf 'window %d: %s %% of one core (X server %s %%; load %s);%s\n' "$w" \
        "$(echo "scale=2; 100 * ($app_end - $app_start) / $ticks / $window" | bc)" \
        "$(echo "scale=2; 100 * ($x_end - $x_start) / $ticks / $window" | bc)" \
        "$(cut -d' ' -f1 /proc/loadavg)" "$threads"
done
import -window root "$scratch/shot.png" 2>/dev/null && cp "$scratch/shot.png" /tmp/measure-live-cpu.png
