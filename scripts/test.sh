#!/usr/bin/env bash
# Installs what is missing, builds twinforge on all cores and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

pkgs="cmake ninja-build g++ clang libgtest-dev libgmock-dev libbenchmark-dev libgmp-dev golang-go golang-golang-x-tools ccache git"
missing=""
for p in $pkgs; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
fi

build="${BUILD_DIR:-build}"
# The Go toolchain is the oracle of many tests; give it a cache even where
# HOME is not set.
if [ -z "${GOCACHE:-}" ] && [ -z "${HOME:-}" ] && [ -z "${XDG_CACHE_HOME:-}" ]; then
  export GOCACHE="$PWD/$build/gocache"
fi
jobs="$(nproc)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 1200
