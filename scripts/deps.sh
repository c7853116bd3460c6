#!/usr/bin/env bash
# Installs with apt whatever twinforge needs to build, test and run that is
# not on this Debian machine yet.
set -euo pipefail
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
