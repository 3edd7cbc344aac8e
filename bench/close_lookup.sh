#!/usr/bin/env bash
# How soon the launcher ends when its window is closed while the start-up
# check waits for a name lookup that takes 40 s (a broken VPN, a captive
# portal, an offline laptop's slow resolver): the time from the close (Esc
# on the main window, pressed through the X test extension after the window
# has the focus) until the process has exited; median of N rounds (default
# 5). Target: 1 s.
#
# The real program (release build) runs on a fresh copy of the sample
# installation, a first start of the day (so the check asks the maker's site
# for the versions file at once), with its maker host set to a name that the
# preloaded getaddrinfo of bench/slow_lookup.cpp answers only after
# SLOW_SECONDS (default 40) seconds, with "no such name". That library marks
# when the lookup begins; the close is sent once the lookup has run for
# WAIT_MS (default 500) milliseconds. A round whose program has not ended
# 60 s after the close is killed and counted as 60 s.
# Runs under Xvfb when there is no display. KEEP=1 keeps the run's folder
# (the launcher's logs are in qv<i>/quilo.log).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
N=${N:-5}
SLOW_SECONDS=${SLOW_SECONDS:-40}
WAIT_MS=${WAIT_MS:-500}
cmake --preset release >/dev/null
cmake --build --preset release --target quilo slow_lookup >/dev/null
BUILD="$ROOT/build/release"
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
PRELOAD="$BUILD/bench/libslow_lookup.so"
[[ -f "$PRELOAD" ]] || { echo "no $PRELOAD" >&2; exit 1; }

WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  if [[ -n "${KEEP:-}" ]]; then echo "kept $WORK" >&2; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

if [[ -z "${DISPLAY:-}" ]]; then
  source "$ROOT/scripts/virtual-display.sh"
  start_virtual_display "$WORK" || { echo "no virtual display" >&2; exit 1; }
  PIDS+=("$XVFB")
fi

SLOW_NAME=slow-lookup.invalid
export QUILO_MAKER_HOST="$SLOW_NAME:443" no_proxy='*'
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY all_proxy
export QUILO_COMMON_DOCS_DIR="$WORK/docs" QUILO_DESKTOP_DIR="$WORK/desktop"
mkdir -p "$WORK/docs" "$WORK/desktop"
# Qt wants a private runtime folder; one of the run's own keeps its warning
# out of the output.
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

median() { sort -n | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }
now_us() { local t=$EPOCHREALTIME; echo "${t/./}"; }

# The copies are made before any run, so their writing does not fall into
# a measurement.
for i in $(seq "$N"); do
  dir="$WORK/qv$i"
  mkdir -p "$dir"
  cp -r "$ROOT/demo/." "$dir/"
  rm -rf "$dir/site-src"
  cp "$BUILD/src/quilo" "$dir/quilo"
  printf '[quilo]\r\nmakerkey=%s\r\nlastversion=%s\r\ncheckinternet=1\r\n' \
    "$(sed -n 's/^makerkey=//p' "$ROOT/demo/quilo.ini" | tr -d '\r')" "$VERSION" > "$dir/quilo.ini"
  printf 'an earlier day\r\n' > "$dir/quilo.log"
  touch -d yesterday "$dir/quilo.log"
done
sync

: >"$WORK/close.txt"
for i in $(seq "$N"); do
  dir="$WORK/qv$i"; marker="$WORK/lookup$i"
  SLOW_LOOKUP_NAME="$SLOW_NAME" SLOW_LOOKUP_SECONDS="$SLOW_SECONDS" SLOW_LOOKUP_MARKER="$marker" \
    LD_PRELOAD="$PRELOAD" "$dir/quilo" >"$WORK/out$i.txt" 2>&1 &
  app=$!
  win=""
  for _ in $(seq 300); do
    [[ -z "$win" ]] && win=$(xdotool search --onlyvisible --pid "$app" --name '^Quillon Launcher$' 2>/dev/null | head -1 || true)
    [[ -n "$win" && -s "$marker" ]] && break
    sleep 0.1
  done
  if [[ -z "$win" || ! -s "$marker" ]]; then
    echo "round $i: the window or the slow lookup did not come (window '$win')" >&2
    kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true
    continue
  fi
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  # The lookup has run for a while when the close comes.
  started=$(head -n 1 "$marker")
  while (( $(now_us) - started < WAIT_MS * 1000 )); do sleep 0.02; done
  ( sleep 60; kill -9 "$app" 2>/dev/null ) &
  watchdog=$!
  t0=$(now_us)
  xdotool key Escape
  rc=0; wait "$app" || rc=$?
  t1=$(now_us)
  kill "$watchdog" 2>/dev/null || true; wait "$watchdog" 2>/dev/null || true
  ms=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.1f", (b - a) / 1000}')
  lookups=$(wc -l <"$marker")
  echo "$ms" >>"$WORK/close.txt"
  printf 'round %s: exited %s ms after the close (exit status %s; the close came %s ms into the lookup; lookups begun: %s)\n' \
    "$i" "$ms" "$rc" "$(( (t0 - started) / 1000 ))" "$lookups"
done

n=$(wc -l <"$WORK/close.txt")
[[ "$n" -gt 0 ]] || { echo "no round ran" >&2; exit 1; }
echo "lookup of $SLOW_NAME takes ${SLOW_SECONDS} s; version $VERSION; rounds: $n"
printf 'close during the lookup: exited after %s ms (median; all: %s)\n' \
  "$(median <"$WORK/close.txt")" "$(tr '\n' ' ' <"$WORK/close.txt")"
