#!/usr/bin/env bash
# Start-up cost of the launcher against a minimal Qt window of the same size:
# time from process start to the window first shown, and resident memory
# after two idle seconds; medians of N runs (default 15) each, and the ratios.
# Every launcher run gets a fresh copy of the sample installation (a first
# run of the day); SECOND_RUN=1 reuses one copy so the log is appended to.
# The start-up checks run after the window is shown, against a closed port on
# this machine (QUILO_MAKER_HOST=127.0.0.1:9, as for a user who is offline);
# CHECKS=off switches them off in the copy's quilo.ini.
# Runs under Xvfb when there is no display. Uses the release build.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
N=${N:-15}
cmake --preset release >/dev/null
cmake --build --preset release --target startup_probe_quilo startup_probe_baseline >/dev/null

if [[ -z "${DISPLAY:-}" ]]; then
  Xvfb :96 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB=$!
  trap 'kill $XVFB 2>/dev/null || true' EXIT
  export DISPLAY=:96
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"; kill ${XVFB:-0} 2>/dev/null || true' EXIT
BIN="$ROOT/build/release/bench"
export QUILO_MAKER_HOST=${QUILO_MAKER_HOST:-127.0.0.1:9}
export QUILO_COMMON_DOCS_DIR="$WORK/docs" QUILO_DESKTOP_DIR="$WORK/desktop"
mkdir -p "$WORK/docs" "$WORK/desktop"
copy_install() {  # copy_install <dir>
  mkdir -p "$1"; cp -r "$ROOT/demo/." "$1/"; cp "$BIN/startup_probe_quilo" "$1/quilo"
  if [[ "${CHECKS:-on}" == off ]]; then printf '[quilo]\r\ncheckinternet=0\r\n' > "$1/quilo.ini"; fi
}

run() {  # run <probe>
  local start
  start=$(date +%s%6N)
  "$1" "$start"
}

median() { sort -n | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

: >"$WORK/base.txt"; : >"$WORK/quilo.txt"
copy_install "$WORK/qv-shared"
for i in $(seq "$N"); do
  run "$BIN/startup_probe_baseline" >>"$WORK/base.txt"
  if [[ "${SECOND_RUN:-0}" == 1 ]]; then
    dir="$WORK/qv-shared"
  else
    dir="$WORK/qv$i"; copy_install "$dir"
  fi
  run "$dir/quilo" >>"$WORK/quilo.txt"
done

bt=$(grep shown_ms "$WORK/base.txt" | awk '{print $2}' | median)
qt=$(grep shown_ms "$WORK/quilo.txt" | awk '{print $2}' | median)
bm=$(grep rss_kib "$WORK/base.txt" | awk '{print $2}' | median)
qm=$(grep rss_kib "$WORK/quilo.txt" | awk '{print $2}' | median)
echo "runs: $N each"
echo "baseline: shown after $bt ms, idle RSS $bm KiB"
echo "quilo:    shown after $qt ms, idle RSS $qm KiB"
awk -v a="$qt" -v b="$bt" 'BEGIN {printf "time ratio:   %.2f\n", a / b}'
awk -v a="$qm" -v b="$bm" 'BEGIN {printf "memory ratio: %.2f\n", a / b}'
