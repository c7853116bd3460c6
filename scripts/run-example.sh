#!/bin/sh
# Builds twinforge, runs it on the sample tree in examples/sample (a GOPATH
# workspace with a few opted-in types), then vets and builds the result.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
ninja -C "$build" twinforge
export GOPATH="$root/examples/sample" GO111MODULE=off GOFLAGS=
export GOCACHE="${GOCACHE:-$build/gocache}"
"$build/cmd/twinforge/twinforge" \
  --input-dirs example.com/sample/api,example.com/sample/meta \
  --go-header-file "$root/hack/boilerplate.go.txt" -v 1
cd "$GOPATH/src/example.com/sample"
go vet ./...
go build ./...
echo "generated:"
ls ./*/deepcopy_generated.go
