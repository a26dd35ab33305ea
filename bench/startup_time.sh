#!/usr/bin/env bash
# Measures the start-up of the program to the title menu on the demo tree, headless.
#   bench/startup_time.sh [build folder with bin/morvale and bin/mkdemo] [runs]
# The opening movie plays to its end in a normal start; the second figure is without it.
set -euo pipefail
build="${1:-build/release}"
runs="${2:-5}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/bin/morvale" "$work/"
"$build/bin/mkdemo" "$work"
export MORVALE_HEADLESS=1 XDG_RUNTIME_DIR="$work" ASAN_OPTIONS=detect_leaks=0

measure() {
    local total=0 times=()
    for ((i = 0; i < runs; i++)); do
        rm -f "$work/stderr.txt"
        local start end
        start=$(date +%s%N)
        "$work/morvale" 2>/dev/null &
        local pid=$!
        until grep -q "titleMenu" "$work/stderr.txt" 2>/dev/null; do sleep 0.005; done
        end=$(date +%s%N)
        kill -TERM "$pid"
        wait "$pid" || true
        times+=($(((end - start) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "median %d ms (min %d, max %d) over %d runs\n", a[int((NR+1)/2)], a[1], a[NR], NR}'
}

echo -n "start-up to the title menu, with the opening movie: "
measure
mv "$work/video/opening.avi" "$work/video/opening.avi.off"
echo -n "start-up to the title menu, without the movie:      "
measure
