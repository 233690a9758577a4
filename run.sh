#!/usr/bin/env bash
# Installs what is missing, builds, and runs the host program on the sample bundle with the
# sample script (or the script given as the first argument).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target kestrane-host
script="${1:-host/scripts/sample.hostscript}"
exec ./build/host/kestrane-host --bundle bundle --script "$script"
