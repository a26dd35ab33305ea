#!/usr/bin/env bash
# Times the standard compressor on a file: best CPU time (user + system) of several runs of
# `compress -b 15` (a 32768-code dictionary) and of `uncompress` on its output.
#   bench/lzw_peer.sh input [runs]
# Prints "compress <seconds>" and "uncompress <seconds>".
set -euo pipefail
input="$1"
runs="${2:-5}"
command -v compress >/dev/null || { echo "lzw_peer.sh: needs compress (the ncompress package)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compress -b 15 -c <"$input" >"$work/packed.Z"

best() {
    local best="" t
    for ((i = 0; i < runs; i++)); do
        # TIMEFORMAT's user and system times, summed.
        t=$( { TIMEFORMAT='%3U %3S'; time "$@" >/dev/null; } 2>&1 | awk '{print $1 + $2}')
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN {exit !(a < b)}'; then best=$t; fi
    done
    echo "$best"
}

echo "compress $(best compress -b 15 -c "$input")"
echo "uncompress $(best uncompress -c "$work/packed.Z")"
