#!/usr/bin/env bash
# Runs the benchmarks that measure against a peer and prints their ratios together: LZW against
# compress/uncompress, the present against memcpy, MPEG audio against libmpg123.
#   bench/ratios.sh [release build folder]
set -euo pipefail
build="${1:-build/release}"
for program in bench_lzw bench_present bench_mp3; do
    [ -x "$build/bin/$program" ] || { echo "ratios.sh: $build/bin/$program is missing (build the release preset)" >&2; exit 1; }
done
report() { awk '/^$/ {shown = 1} shown'; }
"$build/bin/bench_lzw" --benchmark_filter=/8 2>/dev/null | report
"$build/bin/bench_present" 2>/dev/null | report
"$build/bin/bench_mp3" --benchmark_filter=Alternating 2>/dev/null | report
