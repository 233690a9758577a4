#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: the normal build (the one
# ./run.sh uses), and one under AddressSanitizer and UndefinedBehaviorSanitizer (any report
# fails the run). Ends with one line per build: "<build>: N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh || exit 1
source scripts/build-config.sh
jobs=${JOBS:-$(nproc)}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Configures one folder (with the function given), builds it and lists its tests: listing
# writes the test lists that two test runs at once would otherwise both write.
prepare_build() {
  local folder=$1 configure=$2
  if ! "$configure"; then
    echo "$folder: the configuration failed"
    return 1
  fi
  if ! cmake --build "$folder" -j "$jobs"; then
    echo "$folder: the build failed"
    return 1
  fi
  ctest --test-dir "$folder" -N >/dev/null
}

# Builds and tests one folder; sets the globals passed and failed.
run_build() {
  local folder=$1 configure=$2 log
  passed=0
  failed=0
  if ! with_build_lock "$folder" prepare_build "$folder" "$configure"; then
    failed=1
    return
  fi
  log=$(mktemp)
  ctest --test-dir "$folder" --output-on-failure -j "$jobs" | tee "$log"
  local summary
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  rm -f "$log"
  if [ -z "$summary" ]; then
    echo "$folder: ctest gave no summary"
    failed=1
    return
  fi
  local total
  failed=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
  passed=$((total - failed))
}

status=0
run_build build configure_normal
normal="normal: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || status=1
run_build build-sanitize configure_sanitize
sanitize="sanitize: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || status=1

echo
echo "$normal"
echo "$sanitize"
exit $status
