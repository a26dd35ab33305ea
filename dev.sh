#!/usr/bin/env bash
# Set-up and build entry of the project.
#   ./dev.sh game   install what is missing, build, write the demo data and start the game
#   ./dev.sh test   install what is missing, build and run every test (and the fuzz targets briefly)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev python3
  libsdl2-dev libfreetype-dev fonts-dejavu-core
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libswresample-dev
  libeigen3-dev libmpg123-dev
  xvfb xauth imagemagick sox lame mpg123 ffmpeg ncompress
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

njobs() { nproc 2>/dev/null || echo 2; }

case "${1:-}" in
  game)
    install_packages
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$(njobs)"
    bin=build/release/bin
    if [ -x "$bin/mkdemo" ]; then "$bin/mkdemo" "$bin"; fi
    if [ -x "$bin/morvale" ]; then exec "$bin/morvale"; fi
    echo "built: $bin" ;;
  test)
    install_packages
    cmake --preset ci
    cmake --build --preset ci -j "$(njobs)"
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest --preset ci -j "$(njobs)" --timeout 600
    # Each fuzz target runs briefly from its seed corpus.
    seconds="${MORVALE_FUZZ_SECONDS:-20}"
    root=$PWD
    while read -r target; do
      [ -n "$target" ] || continue
      work=$(mktemp -d)
      [ -d "tests/fuzz/corpus/$target" ] && cp -r "tests/fuzz/corpus/$target/." "$work/"
      echo "fuzzing $target for ${seconds}s"
      (cd "$work" && "$root/build/ci/bin/$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
         -print_final_stats=1 "$work" >"$work/fuzz.log" 2>&1) || { tail -50 "$work/fuzz.log"; exit 1; }
      tail -3 "$work/fuzz.log"
      rm -rf "$work"
    done < build/ci/fuzz_targets.txt ;;
  *)
    echo "usage: $0 game|test" >&2
    exit 2 ;;
esac
