#!/usr/bin/env bash
# Installs what is missing, builds twinforge on all cores and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh

build="${BUILD_DIR:-build}"
# The Go toolchain is the oracle of many tests; give it a cache even where
# HOME is not set.
if [ -z "${GOCACHE:-}" ] && [ -z "${HOME:-}" ] && [ -z "${XDG_CACHE_HOME:-}" ]; then
  export GOCACHE="$PWD/$build/gocache"
fi
jobs="$(nproc)"
./scripts/build.sh "$build"
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 1200
