#!/bin/sh
# Builds twinforge, runs it on the sample tree in examples/sample (a GOPATH
# workspace with a few opted-in types), then vets and builds the result and
# checks that a rerun through go generate and a verify run agree with it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$build" twinforge
export GOPATH="$root/examples/sample" GO111MODULE=off GOFLAGS=
export GOCACHE="${GOCACHE:-$build/gocache}"
export PATH="$build/cmd/twinforge:$PATH"
twinforge \
  --input-dirs example.com/sample/api,example.com/sample/meta \
  --go-header-file "$root/hack/boilerplate.go.txt"
cd "$GOPATH/src/example.com/sample"
go vet ./...
go build ./...
go generate ./...
twinforge --verify-only \
  --input-dirs example.com/sample/api,example.com/sample/meta \
  --go-header-file "$root/hack/boilerplate.go.txt"
echo "generated and verified:"
ls ./*/deepcopy_generated.go
