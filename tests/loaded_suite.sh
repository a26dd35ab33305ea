#!/usr/bin/env bash
# Runs the whole test suite several times in a row with ctest -j2 on two cores beside two busy loops, and
# as a user without privileges when started as root: no test may depend on load or on who runs it.
#   tests/loaded_suite.sh [runs (3)] [build folder (build/ci)]
# MORVALE_TEST_USER names the unprivileged user (default nobody). Prints one line per run.
# MORVALE_LOADED_SHARE=N runs one test in N, leaving out those labelled long, from a random first test
# (MORVALE_LOADED_FIRST sets it): successive runs cover the suite at a fraction of its time.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
build=${2:-build/ci}
[ -f "$build/CTestTestfile.cmake" ] || { echo "no test build in $build" >&2; exit 2; }

# Two of the cores this process may use.
cores=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')

as_user=()
home=$(mktemp -d)
owner=$(stat -c %u:%g "$build")
busy=()
cleanup() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  if ((${#as_user[@]})); then chown -R "$owner" "$build" "$home"; fi
  rm -rf "$home"
}
trap cleanup EXIT

if [ "$(id -u)" -eq 0 ]; then
  user=${MORVALE_TEST_USER:-nobody}
  uid=$(id -u "$user")
  gid=$(id -g "$user")
  # The tests write into the build folder (pictures, data trees, ctest's own logs).
  chown -R "$uid:$gid" "$build" "$home"
  as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups)
fi

for _ in 1 2; do
  taskset -c "$cores" bash -c 'while :; do :; done' &
  busy+=($!)
done

share=${MORVALE_LOADED_SHARE:-1}
select=()
if ((share > 1)); then
  first=${MORVALE_LOADED_FIRST:-$((RANDOM % share + 1))}
  select=(-LE long -I "$first,,$share")
  echo "one test in $share from test $first, those labelled long left out"
fi

failed=0
for run in $(seq 1 "$runs"); do
  log=$home/run$run.log
  start=$(date +%s.%N)
  rc=0
  env HOME="$home" ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    taskset -c "$cores" "${as_user[@]}" ctest --test-dir "$build" -j2 --output-on-failure "${select[@]}" >"$log" 2>&1 || rc=$?
  seconds=$(awk "BEGIN { print $(date +%s.%N) - $start }")
  summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary")
  printf 'run %d as %s on cores %s beside 2 busy loops: %s, %.1f s\n' "$run" "$(id -un "${uid:-$(id -u)}")" \
    "$cores" "$summary" "$seconds"
  if ((rc != 0)); then
    failed=1
    sed -n '/The following tests FAILED/,$p' "$log"
    cp "$log" "$build/loaded_suite_run$run.log" && echo "log: $build/loaded_suite_run$run.log"
  fi
done
exit $failed
