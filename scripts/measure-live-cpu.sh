#!/usr/bin/env bash
# Measures what a live run of the simulated gate costs the windowed program: the
# window at 1920x1080 under Xvfb with openbox, the level-crossing display with all
# three columns, driven by the keyboard as a user would. After a warm-up (by default
# past 300 crossings, so that every table is full) it reads the process's CPU time
# from /proc over back-to-back windows and prints each as a percentage of one core,
# with the share of each thread and of the X server.
#
# Two sides at once: with --panel the same program runs twice, each window on an Xvfb
# display of its own and each with a fresh home, one with the results panel shown and
# one with it hidden (its kept window layout says so); with --compare two programs run
# side by side, both with the panel shown. The sides start together and are sampled
# over the same windows of time, so that both see the same load of the machine; the
# end prints the medians of both sides and their difference, and keeps a screenshot of
# each display as /tmp/measure-live-cpu-<side>.png.
#
# Usage: scripts/measure-live-cpu.sh [PROGRAM] [WARMUP_S] [WINDOW_S] [WINDOWS]
#        scripts/measure-live-cpu.sh --panel [PROGRAM] [WARMUP_S] [WINDOW_S] [WINDOWS]
#        scripts/measure-live-cpu.sh --compare BEFORE AFTER [WARMUP_S] [WINDOW_S] [WINDOWS]
# MEASURE_DISPLAYS="71 72" chooses the X display numbers (random ones otherwise);
# MEASURE_SOURCE=FILE measures a recording replayed in real time instead of the demo.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=single
case "${1:-}" in
--panel)
    mode=panel
    shift
    ;;
--compare)
    mode=compare
    shift
    [ $# -ge 2 ] || {
        echo "measure-live-cpu: --compare needs two programs, BEFORE and AFTER" >&2
        exit 2
    }
    ;;
esac
if [ "$mode" = compare ]; then
    programs=("$1" "$2")
    names=(before after)
    hidden=(no no)
    shift 2
else
    program=${1:-build/app/sonotime}
    if [ $# -gt 0 ]; then shift; fi
    if [ "$mode" = panel ]; then
        programs=("$program" "$program")
        names=(hidden shown)
        hidden=(yes no)
    else
        programs=("$program")
        names=(program)
        hidden=(no)
    fi
fi
warmup=${1:-250}
window=${2:-60}
windows=${3:-4}
for p in "${programs[@]}"; do
    [ -x "$p" ] || {
        echo "measure-live-cpu: $p is not a program" >&2
        exit 2
    }
done
sides=${#programs[@]}
source=${MEASURE_SOURCE:-demo}
read -r -a displays <<<"${MEASURE_DISPLAYS:-}"
while [ "${#displays[@]}" -lt "$sides" ]; do displays+=($((90 + RANDOM % 100))); done

scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# The program with a fresh home: no settings from an earlier run change the window.
start_program() { # side program
    local home=$scratch/home$1
    HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache \
        DISPLAY=:${displays[$1]} "$2" --source "$source" >/dev/null 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
}

window_of() { # side pid
    local id=""
    for _ in $(seq 50); do
        id=$(DISPLAY=:${displays[$1]} xdotool search --pid "$2" --onlyvisible --name . 2>/dev/null |
            head -1 || true)
        [ -n "$id" ] && break
        sleep 0.2
    done
    [ -n "$id" ] || {
        echo "measure-live-cpu: the window of ${names[$1]} did not appear" >&2
        exit 1
    }
    echo "$id"
}

# Every side of two starts once before it is measured, so that each window comes
# back with a kept layout of the same size. A hidden results panel is that kept
# layout with the dock named "results" marked hidden.
keep_layout() { # side
    local conf=$scratch/home$1/config/Sonotime/Sonotime.conf
    start_program "$1" "${programs[$1]}"
    local first=$app_pid
    for _ in $(seq 50); do
        grep -q '^State=' "$conf" 2>/dev/null && break
        sleep 0.2
    done
    kill "$first"
    wait "$first" 2>/dev/null || true
    rm -rf "$scratch/home$1/cache"
    if [ "${hidden[$1]}" = no ]; then return; fi
    # The dock's name in UTF-16 and then its flags, the lowest bit being "visible".
    sed -i 's/\\0s\\0u\\0l\\0t\\0s\\x1/\\0s\\0u\\0l\\0t\\0s\\0/' "$conf"
    grep -q '\\0s\\0u\\0l\\0t\\0s\\0\\0' "$conf" || {
        echo "measure-live-cpu: no results panel in the kept layout of $conf" >&2
        exit 1
    }
}

apps=()
xservers=()
ids=()
for side in $(seq 0 $((sides - 1))); do
    Xvfb ":${displays[$side]}" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xservers+=($!)
    pids+=($!)
done
sleep 1
for side in $(seq 0 $((sides - 1))); do
    # An X server that is already there would keep the display, and its CPU would go uncounted.
    kill -0 "${xservers[$side]}" 2>/dev/null || {
        echo "measure-live-cpu: display :${displays[$side]} is taken" >&2
        exit 1
    }
    DISPLAY=:${displays[$side]} openbox >/dev/null 2>&1 &
    pids+=($!)
done
sleep 1
for side in $(seq 0 $((sides - 1))); do
    if [ "$sides" -gt 1 ]; then keep_layout "$side"; fi
done
for side in $(seq 0 $((sides - 1))); do
    start_program "$side" "${programs[$side]}"
    apps+=("$app_pid")
done
for side in $(seq 0 $((sides - 1))); do
    id=$(window_of "$side" "${apps[$side]}") || exit 1
    ids+=("$id")
    DISPLAY=:${displays[$side]} xdotool windowactivate --sync "${ids[$side]}"
    # The window manager may still be placing the window: sides of one size are compared.
    for _ in $(seq 10); do
        DISPLAY=:${displays[$side]} xdotool windowsize --sync "${ids[$side]}" 1920 1080
        sleep 0.3
        DISPLAY=:${displays[$side]} xdotool getwindowgeometry "${ids[$side]}" |
            grep -q 'Geometry: 1920x1080' && break
    done
done
sleep 1
# View > Level crossing, which comes with its three columns (time instants,
# differences, speeds), then Measuremet > Start: each key goes to every side in turn,
# so that they start within a moment of each other.
for keys in "alt+v Down Down Return" "alt+f Right Return"; do
    for key in $keys; do
        for side in $(seq 0 $((sides - 1))); do
            DISPLAY=:${displays[$side]} xdotool key "$key"
        done
        sleep 0.15
    done
    sleep 0.5
done
for side in $(seq 0 $((sides - 1))); do
    echo "measure-live-cpu: ${names[$side]} (${programs[$side]}) on :${displays[$side]}:" \
        "$(DISPLAY=:${displays[$side]} xdotool getwindowgeometry "${ids[$side]}" | tail -1 | xargs);" \
        "warming up for $warmup s"
done
sleep "$warmup"

ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "$1" 2>/dev/null || echo 0; }
percent() { echo "scale=2; 100 * $1 / $ticks / $window" | bc; }
declare -A before
declare -a app_start x_start app_share x_share
for w in $(seq "$windows"); do
    for side in $(seq 0 $((sides - 1))); do
        app_start[side]=$(cpu_of "/proc/${apps[$side]}/stat")
        x_start[side]=$(cpu_of "/proc/${xservers[$side]}/stat")
        for task in /proc/"${apps[$side]}"/task/*; do before[$task]=$(cpu_of "$task/stat"); done
    done
    sleep "$window"
    load=$(cut -d' ' -f1 /proc/loadavg)
    for side in $(seq 0 $((sides - 1))); do
        app=${apps[$side]}
        used=$(percent $(($(cpu_of "/proc/$app/stat") - app_start[side])))
        x_used=$(percent $(($(cpu_of "/proc/${xservers[$side]}/stat") - x_start[side])))
        app_share[side]+="$used "
        x_share[side]+="$x_used "
        threads=""
        for task in /proc/"$app"/task/*; do
            ticks_used=$(($(cpu_of "$task/stat") - ${before[$task]:-0}))
            [ "$ticks_used" -gt 0 ] || continue
            threads+=" ${task##*/}:$(tr ' ' _ <"$task/comm")=$(percent "$ticks_used")"
        done
        label=""
        if [ "$sides" -gt 1 ]; then label="${names[$side]} "; fi
        printf '%swindow %d: %s %% of one core (X server %s %%; load %s);%s\n' "$label" "$w" \
            "$used" "$x_used" "$load" "$threads"
    done
done
for side in $(seq 0 $((sides - 1))); do
    shot=/tmp/measure-live-cpu.png
    if [ "$sides" -gt 1 ]; then shot=/tmp/measure-live-cpu-${names[$side]}.png; fi
    DISPLAY=:${displays[$side]} import -window root "$scratch/shot.png" 2>/dev/null &&
        cp "$scratch/shot.png" "$shot"
done
if [ "$sides" -lt 2 ]; then exit 0; fi

median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {
    if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
a=$(median <<<"${app_share[0]}")
b=$(median <<<"${app_share[1]}")
xa=$(median <<<"${x_share[0]}")
xb=$(median <<<"${x_share[1]}")
printf 'median over %d windows of %d s: %s %s %%, %s %s %%, difference %s %% of one core' \
    "$windows" "$window" "${names[0]}" "$a" "${names[1]}" "$b" "$(echo "$b - $a" | bc)"
printf ' (X server %s %s %%, %s %s %%, difference %s %%)\n' \
    "${names[0]}" "$xa" "${names[1]}" "$xb" "$(echo "$xb - $xa" | bc)"
# The sides of one window saw the same load: the median of their differences window by window.
read -r -a first <<<"${app_share[0]}"
read -r -a second <<<"${app_share[1]}"
differences=""
for w in $(seq 0 $((windows - 1))); do
    differences+="$(echo "${second[w]} - ${first[w]}" | bc) "
done
printf 'median of the differences window by window: %s %% of one core (%s)\n' \
    "$(median <<<"$differences")" "${differences% }"
