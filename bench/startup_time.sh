#!/usr/bin/env bash
# Measures the program's start-up on the demo tree, headless, on one core (goals in the release build):
#   start to the title menu's first frame, without the opening movie     under 100 ms
#   START pressed on the title menu to the demo mission's first frame     under 250 ms
# and, for reference, the start to the title menu with the movie played to its end.
#   bench/startup_time.sh [build folder with bin/morvale and bin/mkdemo] [runs]
# Each run presses START on the title menu's 30th frame and closes the window 40 frames later; every
# presented frame's time comes from the program's frame log (MORVALE_FRAME_LOG), the title menu's start
# from its line in the error log, watched from another core. Run on an otherwise idle machine: the first
# run after the tree is written also reads every folder anew.
set -euo pipefail
build="${1:-build/release}"
runs="${2:-5}"
game_core="${MORVALE_STARTUP_CORE:-7}"
watch_core="${MORVALE_STARTUP_WATCH_CORE:-6}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/mkdemo" "$work" >/dev/null
cp "$build/bin/morvale" "$work/"
# A player's later starts: the first run's monitor calibration is over.
sed -i 's/^firstTimeFlag=1/firstTimeFlag=0/' "$work/system/morvale.ini"
mkdir -p "$work/run" && chmod 700 "$work/run"
printf '30 keydown 28\n31 keyup 28\n70 close\n' >"$work/input.txt"

measure() {
    taskset -c "$watch_core" python3 - "$work" "$runs" "$game_core" "$1" <<'EOF'
import os, signal, subprocess, sys, time

work, runs, core, press_start = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4] == "start"
env = dict(os.environ, MORVALE_HEADLESS="1", XDG_RUNTIME_DIR=work + "/run", ASAN_OPTIONS="detect_leaks=0",
           MORVALE_FRAME_LOG=work + "/frames.txt")
env.pop("MORVALE_INPUT", None)
# Without START the run ends once the title menu is shown: a key would skip the movie.
if press_start:
    env["MORVALE_INPUT"] = work + "/input.txt"

def read_frames():
    frames = {}
    with open(os.path.join(work, "frames.txt")) as log:
        for line in log:
            number, at = line.split()
            frames[int(number)] = int(at)
    return frames

titles, starts = [], []
for _ in range(runs):
    for name in ("stderr.txt", "frames.txt"):
        if os.path.exists(os.path.join(work, name)):
            os.remove(os.path.join(work, name))
    began = time.monotonic_ns()
    game = subprocess.Popen(["taskset", "-c", core, "./morvale"], cwd=work, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    title = None
    while game.poll() is None:
        if title is None:
            try:
                with open(os.path.join(work, "stderr.txt"), "rb") as log:
                    if b"front end: title menu" in log.read():
                        title = time.monotonic_ns()
            except FileNotFoundError:
                pass
        elif not press_start and max(read_frames().values()) > title:
            game.send_signal(signal.SIGTERM)
            game.wait()
            break
        time.sleep(0.0005)
    if (press_start and game.returncode != 0) or title is None:
        sys.exit("the run failed (exit %d)" % game.returncode)
    frames = read_frames()
    # The title menu's first frame is the first one presented after its log line.
    first_title = min(n for n, at in frames.items() if at > title)
    titles.append((frames[first_title] - began) / 1e6)
    if not press_start:
        continue
    # START is pressed on the 30th frame; the mission's first frame ends the longest wait after it.
    after = [n for n in range(31, 70) if n in frames and n - 1 in frames]
    first_mission = max(after, key=lambda n: frames[n] - frames[n - 1])
    starts.append((frames[first_mission] - frames[30]) / 1e6)

def line(values):
    values = sorted(values)
    return "median %d ms (min %d, max %d) over %d runs" % (values[len(values) // 2], values[0], values[-1],
                                                              len(values))
print(line(titles) + ("|" + line(starts) if starts else ""))
EOF
}

with=$(measure title)
echo "start to the title menu, with the opening movie:          ${with%%|*}"
mv "$work/video/opening.avi" "$work/video/opening.avi.off"
without=$(measure start)
echo "start to the title menu, without the movie (goal 100 ms):  ${without%%|*}"
echo "START to the demo mission's first frame (goal 250 ms):    ${without##*|}"
