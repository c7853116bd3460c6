#!/bin/sh
# Builds the parser fuzz target with libFuzzer and AddressSanitizer:
#   platform/go/parser/fuzz/build.sh [OUT]   (default /tmp/tf-parse-fuzz)
# Run:  OUT -max_len=4096 -timeout=10 CORPUS_DIR
set -e
root=$(cd "$(dirname "$0")/../../../.." && pwd)
out=${1:-/tmp/tf-parse-fuzz}
srcs="$root/platform/go/parser/fuzz/parse_fuzz.cc"
for d in platform/go/parser platform/go/scanner platform/go/ast platform/go/token platform/fmt platform/path platform/errors; do
  for f in "$root/$d"/*.cc; do
    case "$f" in *_test.cc) ;; *) srcs="$srcs $f" ;; esac
  done
done
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" $srcs -lpthread -o "$out"
echo "built $out"
