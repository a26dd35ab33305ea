#!/usr/bin/env bash
# Runs the golden-frame and end-to-end tests in a build folder other than CI's sanitizer build, such as
# the release build the game command makes, so the program players run is the one these tests check:
#
#   tests/release_goldens.sh <build folder> [more ctest arguments, e.g. -j2]
#
# The tests are those of every suite in tests/tools (the programs played whole), in an end-to-end test file
# and in a test file that compares frames with tests/golden. Exit status: ctest's.
set -euo pipefail
(($# >= 1)) || { sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
[ -f "$build/CTestTestfile.cmake" ] || { echo "$build holds no configured tests" >&2; exit 2; }
mapfile -t files < <(cd "$source_dir" && {
    ls tests/tools/*.cpp
    find tests -name '*end_to_end*.cpp'
    grep -rlE 'compareGolden|expectGolden|golden' tests --include='*.cpp' --exclude-dir=fixtures \
        --exclude-dir=fuzz --exclude-dir=programs
} | sort -u)
suites=$(cd "$source_dir" && grep -hoE '^TEST(_F|_P)?\([A-Za-z0-9_]+' "${files[@]}" | sed 's/.*(//' |
    sort -u | paste -sd '|')
[ -n "$suites" ] || { echo "no golden or end-to-end suites found" >&2; exit 2; }
echo "golden and end-to-end tests of $(wc -w <<<"${suites//|/ }") suites in $build"
export MORVALE_HEADLESS=1 ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
ctest --test-dir "$build" --output-on-failure -R "^($suites)\\." "$@"
