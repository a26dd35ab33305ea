#!/usr/bin/env bash
# Plays one game on the programs of two builds (gcc's release build and clang's, say) and compares what
# they make; any difference means the two compilers' programs play different games.
#
#   tests/cross_compiler_check.sh <build A> <build B> [work folder]
#
# A build folder holds bin/morvale and bin/mkdemo. The work folder keeps both runs' files for a look; a
# fresh temporary one is made when none is given, and removed again when everything matched. Exit 0 when
# everything matched, 1 when not, 2 on a wrong call or a run that could not be made.
#  1. Each build's mkdemo writes the demo world; the two trees must be the same bytes.
#  2. The demo story (tests/tools/data/story_input.txt, with a frame dumped every few frames) played by
#     each program with the same seed and fixed step: every dumped frame, the quick save and the
#     console's lines must be the same bytes.
#  3. A network game on loopback, A's program hosting and B's joining: both log the frames they apply
#     (MORVALE_NET_FRAME_LOG) until each has applied 300; the two logs must be the same lines.
set -uo pipefail

usage() {
    sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
}
(($# == 2 || $# == 3)) || usage
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_a=$(cd "$1" 2>/dev/null && pwd) || { echo "no build folder $1" >&2; exit 2; }
build_b=$(cd "$2" 2>/dev/null && pwd) || { echo "no build folder $2" >&2; exit 2; }
for build in "$build_a" "$build_b"; do
    for program in morvale mkdemo; do
        [ -x "$build/bin/$program" ] || { echo "$build/bin/$program is missing: build it first" >&2; exit 2; }
    done
done
work=${3:-}
keep_work=${3:+1}
[ -n "$work" ] || work=$(mktemp -d -t morvale-cross-XXXXXX) || exit 2
mkdir -p "$work" || exit 2
work=$(cd "$work" && pwd)
echo "cross-compiler check: A = $build_a, B = $build_b, files in $work"

# Every this many frames the story run dumps its frame.
dump_every=5
# The network game runs until both machines have applied this many frames.
net_frames=300
# A run that takes longer than this (seconds) has hung.
run_limit=1200

failures=0
fail() {
    echo "DIFFERENT: $*"
    failures=$((failures + 1))
}

export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# lay_tree <build> <tree>: the demo world by the build's own mkdemo, past the first-run screens, the
# console kept in console.txt, the build's program beside it and a private run folder.
lay_tree() {
    local build=$1 tree=$2
    rm -rf "$tree"
    mkdir -p "$tree"
    "$build/bin/mkdemo" "$tree" >"$tree.mkdemo.txt" 2>&1 || { cat "$tree.mkdemo.txt" >&2; return 1; }
    local ini=$tree/system/morvale.ini
    if ! grep -q '^firstTimeFlag=1' "$ini" || ! grep -q '^\[Debug\]' "$ini"; then
        echo "$ini has no firstTimeFlag=1 or [Debug] section" >&2
        return 1
    fi
    sed -i 's/^firstTimeFlag=1/firstTimeFlag=0/; /^\[Debug\]/a logConsoleFlag=1' "$ini"
    cp "$build/bin/morvale" "$tree/morvale"
    mkdir -m 700 "$tree/run"
}

# play <tree> <input script> [more environment]: the program headless in its tree, seed 7, 1/16 s a frame.
play() {
    local tree=$1 input=$2
    shift 2
    (cd "$tree" && env MORVALE_HEADLESS=1 XDG_RUNTIME_DIR="$tree/run" MORVALE_FIXED_STEP=0.0625 \
        MORVALE_SEED=7 \
        MORVALE_INPUT="$input" "$@" timeout -k 10 "$run_limit" ./morvale >stderr.txt 2>&1)
}

# 1. The demo trees.
echo "== the demo world written by each build"
lay_tree "$build_a" "$work/story-a" && lay_tree "$build_b" "$work/story-b" || exit 2
if ! diff -rq --exclude=morvale "$work/story-a" "$work/story-b"; then
    fail "the two builds' mkdemo write different demo worlds"
fi

# 2. The story.
echo "== the demo story, a frame dumped every $dump_every frames"
story_input=$work/story-input.txt
python3 - "$source_dir/tests/tools/data/story_input.txt" "$dump_every" >"$story_input" <<'EOF' || exit 2
import sys
lines = open(sys.argv[1]).read().splitlines()
every = int(sys.argv[2])
last = max(int(l.split()[0]) for l in lines if l.strip() and not l.startswith("#"))
out = [l for l in lines if " dump " not in l]
out += [f"{frame} dump cross-{frame:05d}.png" for frame in range(0, last, every)]
print("\n".join(out))
EOF
for side in a b; do
    start=$(date +%s)
    play "$work/story-$side" "$story_input"
    code=$?
    echo "story on $side: exit $code in $(($(date +%s) - start)) s"
    if ((code != 0)); then
        tail -20 "$work/story-$side/stderr.txt" >&2
        fail "the story run on $side ended with $code"
    fi
done
frames=0 differing=()
for frame in "$work/story-a"/cross-*.png; do
    [ -e "$frame" ] || break
    frames=$((frames + 1))
    cmp -s "$frame" "$work/story-b/$(basename "$frame")" || differing+=("$(basename "$frame")")
done
dumped() { (cd "$1" && ls cross-*.png 2>/dev/null); }
missing=$(comm -3 <(dumped "$work/story-a") <(dumped "$work/story-b"))
[ -z "$missing" ] || fail "frames dumped by only one run: ${missing//$'\n'/ }"
((frames > 0)) || fail "the story dumped no frames"
if ((${#differing[@]})); then
    fail "${#differing[@]} of $frames dumped frames, the first ${differing[0]}"
else
    echo "frames: $frames dumped, all the same"
fi
save=save/quicksavedgame.mor
if [ ! -e "$work/story-a/$save" ] || [ ! -e "$work/story-b/$save" ]; then
    fail "a run left no quick save"
elif ! cmp "$work/story-a/$save" "$work/story-b/$save"; then
    fail "the quick saves"
else
    echo "quick save: the same $(stat -c %s "$work/story-a/$save") bytes"
fi
# The console's lines but those that tell of the machine or the build: the build's date, the memory and
# swap figures, the heap's (another allocator under the sanitizers), a stack address.
console() {
    grep -Ev '^(game\.cpp built on |System RAM: |Swap file: |Blocks: [0-9]+ Total: |Heap is empty\.$|ESP: )' \
        "$1/console.txt"
}
if ! cmp -s <(console "$work/story-a") <(console "$work/story-b"); then
    fail "the console lines: $(diff <(console "$work/story-a") <(console "$work/story-b") | head -3)"
else
    echo "console: the same $(console "$work/story-a" | wc -l) lines"
fi

# 3. The network game. The demo world's mission holds actors that refuse network play, so each machine's
# tree keeps only the mission's first actors (the hero's place and the items about it), with a second
# hero's place, and a script that keeps the mission going.
echo "== a network game on loopback, A's program hosting and B's joining"
lay_net_tree() {
    local build=$1 tree=$2 choice=$3
    lay_tree "$build" "$tree" || return 1
    python3 - "$tree/world/AWAKENING.msn" <<'EOF_MISSION' || return 1
import re, sys
path = sys.argv[1]
text = open(path).read()
names_at = text.index("// actor name list\n") + len("// actor name list\n")
data_at = text.index("// actor data list\n")
start_classes = {"CHeroPlaceholder", "CGun", "CAmmo", "CHealthItem", "CKeyActor", "CAmmoBox", "CGoggles"}
keep, blocks = [], []
for line in text[names_at:data_at].splitlines():
    if line.split(" ", 1)[0] not in start_classes:
        break
    keep.append(line)
    begin = text.index("{ " + line + "\n", data_at)
    blocks.append(text[begin:text.index("} " + line + "\n", begin) + len(line) + 3])
first = keep.index('CHeroPlaceholder "HeroPlaceholder0"')
second = blocks[first].replace('"HeroPlaceholder0"', '"HeroPlaceholder1"')
second = second.replace("\t0,0,0,0    // location", "\t0,1.5,0,0    // location", 1)
second = second.replace("\t0    // index", "\t1    // index", 1)
if "0,1.5,0,0" not in second or "\t1    // index" not in second:
    sys.exit("the demo mission's hero place does not read as expected")
keep.insert(first + 1, 'CHeroPlaceholder "HeroPlaceholder1"')
blocks.insert(first + 1, second)
# What follows the last actor's block (the gore block) stays.
tail = data_at + [m.end() for m in re.finditer(r"^\} .*\n", text[data_at:], re.M)][-1]
head = re.sub(r"(// actor count\n)\d+\n", lambda m: m.group(1) + str(len(keep)) + "\n", text[:names_at])
head = re.sub(r"(// inventory actor count\n)\d+\n", lambda m: m.group(1) + "0\n", head)
open(path, "w").write(head + "\n".join(keep) + "\n// actor data list\n" + "".join(blocks) + text[tail:])
EOF_MISSION
    printf 'fadeIn\n:play\nwait(1.0)\ngoto play\n' >"$tree/world/AWAKENING.scr"
    # Once the title shows: Ctrl+D opens the developer menu, where 2 hosts (the mission picker takes the
    # first mission) and 3 joins (the address prompt offers 127.0.0.1); Enter in the lobby is "ready".
    printf '%s\n' "120 keydown 29" "121 keydown 32" "122 keyup 32" "123 keyup 29" "130 char $choice" \
        "350 keydown 28" "351 keyup 28" >"$tree/input.txt"
}
# start_machine <tree>: the program in its tree in real time, logging the frames it applies; its process
# id goes last into machines.
machines=()
start_machine() {
    local tree=$1
    (cd "$tree" && exec env MORVALE_HEADLESS=1 XDG_RUNTIME_DIR="$tree/run" MORVALE_INPUT="$tree/input.txt" \
        MORVALE_NET_FRAME_LOG="$tree/frames.txt" ./morvale >stderr.txt 2>&1) &
    machines+=($!)
}
trap 'for pid in "${machines[@]}"; do kill "$pid" 2>/dev/null; done' EXIT
lay_net_tree "$build_a" "$work/net-host" 2 && lay_net_tree "$build_b" "$work/net-client" 3 || exit 2
# The client joins once the host has picked its mission and opened the lobby. Another game on the machine
# may hold the game's UDP port for a while (a test of the network game, say): the host tries again.
for ((attempt = 1; ; ++attempt)); do
    start_machine "$work/net-host"
    host=${machines[-1]}
    for ((i = 0; i < 1200; ++i)); do
        grep -q "Select mission to play\\|Can't bind UDP socket" "$work/net-host/stderr.txt" 2>/dev/null && break
        kill -0 "$host" 2>/dev/null || break
        sleep 0.1
    done
    grep -q "Can't bind UDP socket" "$work/net-host/stderr.txt" || break
    kill "$host" 2>/dev/null
    wait "$host" 2>/dev/null
    if ((attempt == 20)); then
        echo "another program has held the game's UDP port for five minutes" >&2
        exit 2
    fi
    echo "the game's UDP port is taken; trying again in 15 s"
    sleep 15
done
if ! grep -q "Select mission to play" "$work/net-host/stderr.txt"; then
    echo "the host opened no lobby" >&2
    exit 2
fi
sleep 0.5
start_machine "$work/net-client"
client=${machines[-1]}
lines() { if [ -e "$1" ]; then wc -l <"$1"; else echo 0; fi; }
host_frames=0 client_frames=0
for ((i = 0; i < 1800; ++i)); do
    host_frames=$(lines "$work/net-host/frames.txt")
    client_frames=$(lines "$work/net-client/frames.txt")
    ((host_frames >= net_frames && client_frames >= net_frames)) && break
    if ! kill -0 "$host" 2>/dev/null || ! kill -0 "$client" 2>/dev/null; then break; fi
    sleep 0.1
done
for pid in "$host" "$client"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
done
machines=()
echo "frames applied: host $host_frames, client $client_frames"
if ((host_frames < net_frames || client_frames < net_frames)); then
    fail "a machine applied fewer than $net_frames frames (logs in $work/net-*/stderr.txt)"
else
    common=$((host_frames < client_frames ? host_frames : client_frames))
    applied() { head -n "$common" "$work/net-$1/frames.txt"; }
    if cmp -s <(applied host) <(applied client); then
        echo "frame logs: the first $common lines the same"
    else
        fail "the frame logs: $(diff <(applied host) <(applied client) | head -3)"
    fi
fi

if ((failures)); then
    echo "cross-compiler check: $failures differences (files in $work)"
    exit 1
fi
echo "cross-compiler check: the same game on both builds"
[ -n "$keep_work" ] || rm -rf "$work"
