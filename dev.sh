#!/usr/bin/env bash
# Set-up and build entry of the project.
#   ./dev.sh game                install what is missing, build, write the demo data and start the game
#   ./dev.sh test                install what is missing, build (the ci preset and the release check) and run
#                                every test, then fuzz every target briefly
#   ./dev.sh release             build the release preset with its compiler (gcc): game, tools, benchmarks and
#                                tests, warnings as errors, nothing run (CI keeps the game command compiling)
#   ./dev.sh fuzz [target...]    fuzz the built targets of build/ci (all of them by default) in one time budget
#   ./dev.sh fuzz-merge [target...]  fold the inputs of earlier fuzz runs that add coverage into
#                                tests/fuzz/corpus/<target> (commit what it adds)
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

# The cache keys on paths relative to the checkout, so a clone in another folder hits the same entries.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev python3
  libsdl2-dev libfreetype-dev fonts-dejavu-core
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libswresample-dev
  libeigen3-dev libmpg123-dev libopenal-dev
  xvfb xauth imagemagick sox lame mpg123 ffmpeg xclip xdotool ncompress
  libegl-dev libgl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
  fi
}

# MORVALE_JOBS caps the parallel jobs on a shared machine.
njobs() { echo "${MORVALE_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

sanitizer_options() {
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
}

# The fuzz targets named on the command line, or every target the ci build made.
fuzz_target_list() {
  if (($#)); then printf '%s\n' "$@"; else sed '/^$/d' build/ci/fuzz_targets.txt; fi
}

fuzz_logs=build/ci/logs/fuzz
# libFuzzer gives up on one input after this many seconds (its default lets a hang cost 20 minutes).
fuzz_input_timeout=10

# One target for $2 seconds. New inputs go to build/ci/fuzz/<target>/new (kept for fuzz-merge); the
# committed corpus only seeds. Crash and timeout inputs land in the log folder. Prints one summary line.
fuzz_one() {
  local target=$1 seconds=$2
  local out=build/ci/fuzz/$target
  mkdir -p "$out/new" "$fuzz_logs"
  # The target's current directory holds the files it reads and writes: on a tmpfs where there is one.
  local cwd
  cwd=$(mktemp -d -p /dev/shm "morvale-$target-XXXXXX" 2>/dev/null) || { rm -rf "$out/cwd"; mkdir -p "$out/cwd"; cwd=$root/$out/cwd; }
  local seeds=()
  [ -d "tests/fuzz/corpus/$target" ] && seeds=("$root/tests/fuzz/corpus/$target")
  local log=$fuzz_logs/$target.log rc=0
  # The outer timeout only catches a target that libFuzzer itself can no longer stop.
  (cd "$cwd" && timeout -k 10 $((seconds + 3 * fuzz_input_timeout)) "$root/build/ci/bin/$target" \
     -max_total_time="$seconds" -timeout="$fuzz_input_timeout" -rss_limit_mb=2048 -print_final_stats=1 \
     -artifact_prefix="$root/$fuzz_logs/$target-" "$root/$out/new" "${seeds[@]}") >"$log" 2>&1 || rc=$?
  [[ $cwd == /dev/shm/* ]] && rm -rf "$cwd"
  local cov execs
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9]+[a-zA-Z]*' "$log" | tail -1 || true)
  execs=$(grep -Eo 'stat::average_exec_per_sec: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || true)
  if ((rc == 0)); then
    echo "fuzz $target: ${seconds}s, ${execs:-?} execs/s, ${cov:-no coverage line}"
    return 0
  fi
  local found
  found=$(ls -1 "$root/$fuzz_logs/$target-"{crash,timeout,oom,leak}-* 2>/dev/null || true)
  {
    echo "fuzz $target FAILED (exit $rc$( ((rc == 124 || rc == 137)) && echo ": did not stop in time")):"
    tail -40 "$log"
    echo "log: $root/$log"
    [ -n "$found" ] && echo "failing inputs (replay: build/ci/bin/$target <file>):" && echo "$found"
  } | sed "s/^/[$target] /"
  return 1
}

# Every target within one budget (MORVALE_FUZZ_BUDGET seconds, 540 by default), two at a time. The
# budget is shared evenly; when there are more targets than fit, a random share of them runs and the
# rest are listed as skipped, so successive runs cover them all.
fuzz_all() {
  local budget=${MORVALE_FUZZ_BUDGET:-540} parallel=2 per_target_max=${MORVALE_FUZZ_SECONDS:-120}
  local targets=()
  mapfile -t targets < <(fuzz_target_list "$@")
  local n=${#targets[@]}
  ((n)) || { echo "no fuzz targets"; return 0; }
  local rounds=$(((n + parallel - 1) / parallel))
  # Each run can overrun its time by one input's timeout, plus start-up.
  local overhead=$((fuzz_input_timeout + 5))
  local seconds=$((budget / rounds - overhead))
  ((seconds > per_target_max)) && seconds=$per_target_max
  if ((seconds < 10)); then
    seconds=10
    mapfile -t targets < <(printf '%s\n' "${targets[@]}" | shuf)
  fi
  local deadline=$(($(date +%s) + budget)) running=0 failed=0 skipped=()
  rm -f "$fuzz_logs"/*-{crash,timeout,oom,leak}-* 2>/dev/null || true
  echo "fuzzing ${n} targets, ${seconds}s each, ${parallel} at a time, within ${budget}s"
  for target in "${targets[@]}"; do
    if ((running >= parallel)); then
      wait -n || failed=1
      running=$((running - 1))
    fi
    if (($(date +%s) + seconds + overhead > deadline)); then
      skipped+=("$target")
      continue
    fi
    fuzz_one "$target" "$seconds" &
    running=$((running + 1))
  done
  while ((running)); do
    wait -n || failed=1
    running=$((running - 1))
  done
  ((${#skipped[@]})) && echo "fuzz budget spent; skipped this run: ${skipped[*]}"
  if ((failed)); then
    echo "fuzzing found failures; inputs and logs are in $root/$fuzz_logs"
    return 1
  fi
}

# The test command builds the release configuration too and runs there the tests labelled long
# (tests/CMakeLists.txt), which spend their time in the program they start, and every golden-frame and
# end-to-end test (tests/release_goldens.sh): the program players run is the one they check. One in
# MORVALE_LONG_SANITIZED_SHARE (3) of the long tests, a share that moves from run to run, runs again from
# build/ci under the sanitizers; every other test runs there. MORVALE_LONG_FROM=ci runs them all in build/ci
# and builds no release configuration.
long_from_release() { [ "${MORVALE_LONG_FROM:-release}" = release ]; }

# The release build with warnings as errors, in a folder of its own so they never reach the game command's.
configure_release_check() {
  cmake --preset release -B build/release-check -DMORVALE_WERROR=ON >/dev/null
}

# Runs the command with TMPDIR a fresh folder of build/ci, which must be empty again afterwards: a test
# or fuzz target that leaves files in the system's temporary folder fails the run here.
with_own_tmpdir() {
  local tmp=$root/build/ci/tmp rc=0
  rm -rf "$tmp"
  mkdir -p "$tmp"
  TMPDIR=$tmp "$@" || rc=$?
  local left
  left=$(ls -A "$tmp")
  if [ -n "$left" ]; then
    echo "left behind in the temporary folder:" $left
    rc=1
  fi
  rm -rf "$tmp"
  return $rc
}

# Every test (each has a time limit of its own, tests/CMakeLists.txt; --timeout covers anything unset).
run_suite() {
  local jobs rc=0
  jobs=$(njobs)
  if ! long_from_release; then
    ctest --preset ci -j "$jobs" --timeout 120 || rc=1
    return $rc
  fi
  local share=${MORVALE_LONG_SANITIZED_SHARE:-3}
  echo "the tests labelled long and the golden-frame and end-to-end tests from build/release-check;" \
    "one in $share of the long ones again under the sanitizers"
  ctest --test-dir build/release-check -L long -j "$jobs" --timeout 120 --output-on-failure || rc=1
  tests/release_goldens.sh build/release-check -LE long -j "$jobs" --timeout 120 || rc=1
  ctest --preset ci -LE long -j "$jobs" --timeout 120 || rc=1
  ctest --preset ci -L long -I "$((RANDOM % share + 1)),,$share" -j "$jobs" --timeout 120 || rc=1
  return $rc
}

fuzz_merge() {
  local target
  while read -r target; do
    [ -d "build/ci/fuzz/$target/new" ] || continue
    mkdir -p "tests/fuzz/corpus/$target" "build/ci/fuzz/$target/cwd"
    local before after
    before=$(find "tests/fuzz/corpus/$target" -type f | wc -l)
    (cd "build/ci/fuzz/$target/cwd" && "$root/build/ci/bin/$target" -merge=1 -timeout="$fuzz_input_timeout" \
       "$root/tests/fuzz/corpus/$target" "$root/build/ci/fuzz/$target/new") >"build/ci/fuzz/$target/merge.log" 2>&1
    after=$(find "tests/fuzz/corpus/$target" -type f | wc -l)
    echo "$target: $((after - before)) new inputs in tests/fuzz/corpus/$target"
  done < <(fuzz_target_list "$@")
}

case "${1:-}" in
  game)
    install_packages
    cmake --preset release >/dev/null
    # Only what the game needs: the program (which brings its renderer plug-in) and the demo writer.
    cmake --build --preset release -j "$(njobs)" --target morvale mkdemo
    bin=build/release/bin
    if [ -x "$bin/mkdemo" ]; then "$bin/mkdemo" "$bin"; fi
    if [ -x "$bin/morvale" ]; then exec "$bin/morvale"; fi
    echo "built: $bin" ;;
  test)
    install_packages
    cmake --preset ci
    cmake --build --preset ci -j "$(njobs)"
    if long_from_release; then
      configure_release_check
      cmake --build build/release-check -j "$(njobs)"
    fi
    sanitizer_options
    rc=0
    with_own_tmpdir run_suite || rc=1
    with_own_tmpdir fuzz_all || rc=1
    exit $rc ;;
  release)
    install_packages
    configure_release_check
    cmake --build build/release-check -j "$(njobs)" ;;
  fuzz)
    shift
    sanitizer_options
    fuzz_all "$@" ;;
  fuzz-merge)
    shift
    sanitizer_options
    fuzz_merge "$@" ;;
  *)
    echo "usage: $0 game|test|release|fuzz [target...]|fuzz-merge [target...]" >&2
    exit 2 ;;
esac
