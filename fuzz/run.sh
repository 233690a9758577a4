#!/usr/bin/env bash
# Runs every fuzz target over its seed corpus, then a short bounded run of its own: a fixed
# seed and a fixed number of runs, so a run repeats. Any finding fails the script; its input
# is left in the printed folder. Expects the targets built with -DKESTRANE_FUZZ=ON in
# ${1:-build-fuzz}.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
# Runs per target after the corpus: a few seconds each on one core.
declare -A runs=(
  [base64]=40000 [host_script]=20000 [order_string]=200000 [prepay_id]=600000
  [xml_reader]=100000 [js_string]=15000 [push_payload]=50000 [share_trigger]=50000
  [return_urls]=7000 [bridge_messages]=6000
)
# Targets that keep the application running between inputs hold on to memory on purpose, so
# libFuzzer's leak check after each input would only rescan the heap; leaks are still
# checked when the run ends.
declare -A app_targets=(
  [bridge_messages]=1 [js_string]=1 [push_payload]=1 [return_urls]=1 [share_trigger]=1
)
# Inputs of the bounded run, in bytes.
max_len=4096
work=$(mktemp -d /tmp/kestrane-fuzz.XXXXXX)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  program="$build/fuzz/fuzz_$name"
  [ -x "$program" ] || { echo "missing fuzz target $program"; failed+=("$name"); continue; }
  mkdir -p "$work/$name/new" "$work/$name/seeds" "$work/$name/findings"
  start=$(date +%s)
  # New inputs go to the scratch folder; the committed corpus is only read.
  leaks=1
  [ -n "${app_targets[$name]:-}" ] && leaks=0
  options=(-detect_leaks="$leaks" -timeout=20 -artifact_prefix="$work/$name/findings/")
  # Seeds named limit-* take a library to one of its limits (the page engine's nesting, Expat's
  # input amplification), which is slow to reach for each of their mutations too, and the
  # bounded run would cut seeds longer than its inputs: these run once each, whole, and the
  # bounded run starts from the others.
  whole=()
  for seed in "$corpus"*; do
    if [ "$(stat -c %s "$seed")" -gt "$max_len" ] || [[ $(basename "$seed") == limit-* ]]; then
      whole+=("$seed")
    else
      cp "$seed" "$work/$name/seeds/"
    fi
  done
  if { [ ${#whole[@]} -eq 0 ] || "$program" "${options[@]}" "${whole[@]}"; } \
      >"$work/$name/log" 2>&1 &&
    "$program" -seed=1 -runs="${runs[$name]:-10000}" -max_len="$max_len" "${options[@]}" \
      "$work/$name/new" "$work/$name/seeds" >>"$work/$name/log" 2>&1; then
    echo "fuzz $name: ${runs[$name]:-10000} runs after $(ls "$corpus" | wc -l) seeds," \
         "$(( $(date +%s) - start )) s, no finding"
  else
    echo "fuzz $name: FINDING (see $work/$name)"
    tail -n 40 "$work/$name/log"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets with findings: ${failed[*]}"
  exit 1
fi
rm -rf "$work"
echo "every fuzz target ran clean"
