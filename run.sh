#!/usr/bin/env bash
# Installs what is missing, builds, and runs the host program on the sample bundle with the
# sample script (or the script given as the first argument, relative to where you stand).
set -euo pipefail
script="${1:-}"
if [ -n "$script" ] && [[ "$script" != /* ]]; then script="$PWD/$script"; fi
cd "$(dirname "$0")"
./scripts/install-deps.sh
source scripts/build-config.sh
build_host() { configure_normal && cmake --build build --target kestrane-host; }
with_build_lock build build_host
exec ./build/host/kestrane-host --bundle bundle --script "${script:-host/scripts/sample.hostscript}"
