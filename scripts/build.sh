#!/usr/bin/env bash
# Builds twinforge guided by a profile of its own runs, then the targets
# named (all by default), in the build directory given (default: build).
#
# The first pass builds a twinforge that counts where it spends its time,
# and runs it on the sample tree and on a synthetic tree of 1,200 types.
# The second pass compiles every object again with those counts. Should
# the first pass or its runs fail, the build goes on without counts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
jobs=$(nproc)

configure() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTF_PROFILE="$1" >/dev/null
}

# Called as a condition, where set -e does not hold: each step says so
# itself when it fails.
train() {
  local tf="$build/cmd/twinforge/twinforge" header="$root/hack/boilerplate.go.txt"
  local work inputs
  work=$(mktemp -d) || return 1
  trap 'rm -rf "$work"' RETURN
  GOPATH="$root/examples/sample" GO111MODULE=off "$tf" \
    -i example.com/sample/api,example.com/sample/meta -o "$work/sample" -h "$header" || return 1
  "$build/bench/deepcopy/bench-deepcopy" -write "$work" 30x40 || return 1
  inputs=$(seq -s, -f 'bench.example/gen/p%g' 0 29)
  GOPATH="$work/gopath-30x40" GO111MODULE=off "$tf" -i "$inputs" -o "$work/out" -h "$header"
}

profiled=use
configure generate
find "$build" -name '*.gcda' -delete
if ! cmake --build "$build" -j "$jobs" --target twinforge bench-deepcopy || ! train; then
  echo "build.sh: the profiling pass failed; building without a profile" >&2
  profiled=
fi
configure "$profiled"
if [ $# -eq 0 ]; then
  cmake --build "$build" -j "$jobs"
else
  cmake --build "$build" -j "$jobs" --target "$@"
fi
