#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each in turn for the given number
# of seconds (default 20), starting from its seed corpus in fuzz/corpus/.
# New inputs go to a scratch copy, so the seeds in the tree stay as they are.
# Exits non-zero on the first finding (crash, sanitizer report, leak, hang);
# the input that caused it is left in build/fuzz/findings/. Prints one line
# per target with the executions it ran. FUZZ_TARGETS (names separated by
# blanks) runs only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=build/fuzz
findings="$build/findings"
mkdir -p "$findings"
# Targets whose parser reads from disk write every input to a file in their
# temporary folder, and the INI target saves it twice (each save synced to
# disk). In memory (/dev/shm) these writes cost next to nothing, so such a
# target gets through more inputs in the same time.
if [[ -d /dev/shm && -w /dev/shm ]]; then
  scratch=$(mktemp -d /dev/shm/quilo-fuzz-XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
  export TMPDIR="$scratch"
fi
status=0
for target in ${FUZZ_TARGETS:-versions message mht ini shortcut peversion textwrap rtf point link}; do
  work="$build/corpus/$target"
  rm -rf "$work" && mkdir -p "$work"
  log="$build/fuzz-$target.log"
  # -timeout: one input running longer than this many seconds is a finding.
  if ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/${target}_fuzz" "$work" "fuzz/corpus/$target" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/$target-" -print_final_stats=1 >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "$target: ${runs:-?} executions, no finding"
  else
    echo "$target: FINDING (see $log and $findings/)"
    tail -n 30 "$log"
    status=1
    break
  fi
done
exit "$status"
