#!/usr/bin/env bash
# Times the demo world in the release build, headless at 640x480x32 in software on one core:
#   bench/demo_run.sh [story input] [gallery input]
# Writes the demo tree with mkdemo (its time printed), then plays the story playthrough (by default
# tests/tools/data/story_input.txt) from the title's START at a fixed step, each presented frame's wall-clock
# time logged (MORVALE_FRAME_LOG), and prints against the goals:
#   new game to first frame (START pressed to the mission's first frame)        <= 1.5 s
#   mean frame time on the route (the mission's frames after its first second)   <= 4 ms
#   slowest route frame (what a warm camera change costs at most)                 <= 50 ms
# and the same figures for the gallery input, the hero started on each bay's corner so that its group is
# awake. Each input plays twice: the first run builds the fog caches, so only the second's ("-warm")
# slowest frame is a warm one. Build first with
# `./dev.sh release`; MORVALE_RELEASE_BIN overrides build/release/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${MORVALE_RELEASE_BIN:-build/release/bin}"
story="${1:-tests/tools/data/story_input.txt}"
gallery="${2:-tests/tools/data/gallery_input.txt}"
for tool in "$bin/morvale" "$bin/mkdemo"; do
    [ -x "$tool" ] || { echo "demo_run.sh: $tool missing; build with ./dev.sh release" >&2; exit 1; }
done
[ -f "$story" ] || { echo "demo_run.sh: no story input $story" >&2; exit 1; }
core=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

start=$(date +%s%N)
taskset -c "$core" "$bin/mkdemo" "$work/tree" >/dev/null
echo "mkdemo: $(( ($(date +%s%N) - start) / 1000000 )) ms (goal 20000 ms)"
sed -i 's/^firstTimeFlag=1/firstTimeFlag=0/' "$work/tree/system/morvale.ini"
cp "$bin/morvale" "$work/tree/morvale"
mkdir -p "$work/tree/run" && chmod 700 "$work/tree/run"

# Plays one input and prints its figures. The START press is the input's first Enter key.
play() {
    local name="$1" input="$2" log="$work/$1.frames"
    local start_frame
    start_frame=$(awk '$2 == "keydown" && $3 == 28 {print $1; exit}' "$input")
    [ -n "$start_frame" ] || { echo "$name: the input never presses START" >&2; return 1; }
    # The input's own dumps and holds are left out: they would be timed as frames.
    grep -v -E '^[0-9]+ (dump|hold) ' "$input" >"$work/$name.input"
    (cd "$work/tree" && XDG_RUNTIME_DIR="$work/tree/run" MORVALE_HEADLESS=1 MORVALE_FIXED_STEP=0.0625 \
        MORVALE_SEED=7 MORVALE_INPUT="$work/$name.input" MORVALE_FRAME_LOG="$log" \
        taskset -c "$core" ./morvale >/dev/null 2>&1) || { echo "$name: the run failed" >&2; return 1; }
    # The mission's first frame ends the first long wait after START (the new game's loading; later
    # waits are a first view's fog cache or a quick load).
    # Quick saves and loads (F6, F9 and the answer that follows) are left out of the slowest frame: it
    # stands for a camera change.
    local saves
    saves=$(awk '$2 == "keydown" && ($3 == 64 || $3 == 67) {printf "%s ", $1}' "$input")
    awk -v start="$start_frame" -v name="$name" -v saves="$saves" '
        BEGIN { n = split(saves, s, " "); for (i = 1; i <= n; ++i) for (f = s[i]; f < s[i] + 30; ++f) skip[f] = 1 }
        { t[$1] = $2; last = $1 }
        END {
            first = 0
            for (f = start + 1; f <= last && !first; ++f)
                if (t[f] - t[f - 1] > 100e6) first = f
            printf "%s: new game to first frame %.0f ms (goal 1500 ms)\n", name, (t[first] - t[start]) / 1e6
            from = first + 16; n = 0; sum = 0; worst = 0
            for (f = from + 1; f <= last; ++f) {
                d = t[f] - t[f - 1]; sum += d; ++n
                if (d > worst && !(f in skip)) { worst = d; at = f }
            }
            if (n == 0) { print name ": no frames after the first second"; exit 1 }
            printf "%s: mean frame time %.2f ms over %d frames (goal 4 ms)\n", name, sum / n / 1e6, n
            printf "%s: slowest frame %.1f ms at frame %d (a warm camera change: goal 50 ms)\n", name, worst / 1e6, at
        }' "$log"
}

# The first run of each input builds the views' fog caches ("backdrop\<view>.fog", "data\demo.zth"); the
# second finds them, so its camera changes are warm.
play story "$story"
play story-warm "$story"
# The gallery: the hero starts on each bay's corner way point in turn (as the story test's gallery run
# places him), so the bay's group wakes as the mission starts and acts while he walks; a warm run each.
mission="$work/tree/world/AWAKENING.msn"
placeholder=$'\t0,0,0,0    // location'
if [ -f "$gallery" ] && grep -qF "$placeholder" "$mission"; then
    cp "$mission" "$work/mission.orig"
    for corner in graveCorner ghoulCorner hauntCorner vampireCorner gangCorner beastCorner; do
        place=$(awk -v head="{ CWayPoint \"$corner\"" 'index($0, head) == 1 { getline; print; exit }' \
            "$work/mission.orig")
        [ -n "$place" ] || { echo "gallery: no way point $corner" >&2; continue; }
        awk -v from="$placeholder" -v to="$place" '!done && $0 == from { print to; done = 1; next } { print }' \
            "$work/mission.orig" >"$mission"
        play "gallery-$corner" "$gallery"
        play "gallery-$corner-warm" "$gallery" | grep slowest
    done
    cp "$work/mission.orig" "$mission"
else
    echo "gallery: no input $gallery, or the mission's hero placeholder moved"
fi
