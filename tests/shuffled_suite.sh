#!/usr/bin/env bash
# Runs each test program once, all its tests in one process in a shuffled order, so a test that passes only
# because ctest starts it alone (or after a particular neighbour) fails here.
#   tests/shuffled_suite.sh [build folder (build/ci)]
# MORVALE_SHUFFLE_SEED sets the order (printed; the same seed gives the same order again). Left out, as
# ctest runs them one a process: the tests labelled long and the suites that start the program or a window
# or play the demo world (the build's per_case_suites.txt), which spend their time in what they start. The
# set left out comes from the build alone, so a seed gives one order on every machine. MORVALE_JOBS programs
# run at once. A failing program's log is printed and kept in <build>/logs/shuffled.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
seed=${MORVALE_SHUFFLE_SEED:-8080}
jobs=${MORVALE_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ -f "$build/long_tests.txt" ] && [ -f "$build/per_case_suites.txt" ] || { echo "no test build in $build" >&2; exit 2; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
logs=$build/logs/shuffled
rm -rf "$logs"
mkdir -p "$logs"
per_case=$(cat "$build/per_case_suites.txt")
echo "each test program once, shuffled with --gtest_random_seed=$seed; left out: the tests labelled long" \
  "and the suites matching /$per_case/"

# The filter that leaves out a program's long tests and per-case suites.
exclusions() {
  local program=$1
  {
    cat "$build/long_tests.txt"
    (cd "$build/tests" && MORVALE_HEADLESS=1 "$program" --gtest_list_tests) |
      sed -e 's/ *#.*$//' -n -e 's/^\([^ ].*\)\.$/\1/p' | grep -E "$per_case" | sed 's/$/.*/' || true
  } | sed '/^$/d' | sort -u | paste -sd:
}

# One program; its summary line, or its log's tail when it fails.
run_one() {
  local program=$1 name log rc=0 start
  name=$(basename "$program")
  log=$logs/$name.log
  start=$(date +%s)
  local exclude
  exclude=$(exclusions "$program")
  # Where ctest runs the tests, with the environment it gives them.
  # A program started in the background has SIGINT ignored: it gets every signal's default back, as
  # ctest gives it.
  (cd "$build/tests" && MORVALE_HEADLESS=1 env --default-signal "$program" --gtest_shuffle --gtest_random_seed="$seed" \
     ${exclude:+--gtest_filter="-$exclude"}) >"$log" 2>&1 || rc=$?
  local summary
  summary=$(grep -E '^\[  (PASSED|FAILED) +\]' "$log" | head -2 | tr '\n' ' ' || true)
  if ((rc == 0)); then
    echo "$name: ${summary:-no summary} ($(($(date +%s) - start)) s)"
    return 0
  fi
  {
    echo "$name FAILED (exit $rc) with --gtest_shuffle --gtest_random_seed=$seed:"
    grep -E '^\[  FAILED  \]' "$log" | sort -u || true
    tail -30 "$log"
    echo "log: $log"
  } | sed "s/^/[$name] /"
  return 1
}

programs=()
for program in "$build"/bin/test_*; do
  [ -x "$program" ] && programs+=("$(realpath "$program")")
done
# The biggest first: a big program tends to run long, and the last to finish should be a short one.
mapfile -t programs < <(for p in "${programs[@]}"; do echo "$(stat -c %s "$p") $p"; done | sort -rn | cut -d' ' -f2-)
failed=0 running=0
for program in "${programs[@]}"; do
  if ((running >= jobs)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_one "$program" &
  running=$((running + 1))
done
while ((running)); do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
