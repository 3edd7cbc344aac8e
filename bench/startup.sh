#!/usr/bin/env bash
# Start-up cost of the launcher against the floor: a frameless Qt window of
# the same size (700 by 520) that decodes and shows the same backdrop picture
# and draws five labels (bench/startup_probe.cpp). Measures the time from
# process start to the window first exposed and to its first frame painted,
# and resident memory after two idle seconds; medians of N rounds (default
# 15), and the ratios.
# Each round runs the floor, then the launcher twice on a fresh copy of the
# sample installation: a first start of the day (the copy holds the log and
# quilo.ini of a run yesterday; the log is replaced) and a later start (the
# day's log is continued). The copy has run this version before (no change
# notes).
# The start-up checks run after the window is shown, against a closed port on
# this machine (QUILO_MAKER_HOST=127.0.0.1:9, as for a user who is offline);
# CHECKS=off switches them off in the copy's quilo.ini.
# Runs under Xvfb when there is no display. Uses the release build.
# Without a session bus address (the default here) the run has no session
# bus, as under a bare X server; SESSION_BUS=1 runs it inside a session bus of
# its own (dbus-run-session) where the accessibility bus launcher runs, as in
# a desktop session, so that the screen reader's bridge asks it at start.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUS="none"
if [[ "${SESSION_BUS:-0}" == 1 ]]; then
  if [[ -z "${QUILO_BENCH_IN_BUS:-}" ]]; then
    if command -v dbus-run-session >/dev/null; then
      QUILO_BENCH_IN_BUS=1 exec dbus-run-session -- "$0" "$@" 2> >(grep -v -e 'fd limit' -e 'ctivat' -e 'SpiRegistry' >&2)
    fi
    echo "SESSION_BUS=1: dbus-run-session is not installed; running without a session bus" >&2
  else
    BUS="a session bus of its own"
    if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1; then
      BUS+=", the accessibility bus launcher running"
    else
      BUS+=", no accessibility bus launcher"
    fi
  fi
fi
N=${N:-15}
cmake --preset release >/dev/null
cmake --build --preset release --target startup_probe_quilo startup_probe_baseline >/dev/null
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$ROOT/build/release/CMakeCache.txt")

WORK=$(mktemp -d)
source "$ROOT/scripts/virtual-display.sh"
trap 'stop_virtual_display; rm -rf "$WORK"' EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  start_virtual_display "$WORK" || { echo "no virtual display" >&2; exit 1; }
fi

BIN="$ROOT/build/release/bench"
# Qt wants a private runtime folder; one of the run's own keeps its warning
# out of the figures.
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
export QUILO_MAKER_HOST=${QUILO_MAKER_HOST:-127.0.0.1:9}
export QUILO_COMMON_DOCS_DIR="$WORK/docs" QUILO_DESKTOP_DIR="$WORK/desktop"
mkdir -p "$WORK/docs" "$WORK/desktop"
copy_install() {  # copy_install <dir>
  mkdir -p "$1"; cp -r "$ROOT/demo/." "$1/"; cp "$BIN/startup_probe_quilo" "$1/quilo"
  local checks=1
  [[ "${CHECKS:-on}" == off ]] && checks=0
  # quilo.ini as a run of yesterday left it: the start rewrites "installed"
  # (a new day) and the tips' position, as a user's first start of the day.
  local tips=";tip0001.htm;tip0002.htm;tip0003.htm;tip0004.htm;tip0005.htm;tip0006.htm;tip0007.htm"
  tips+=";tip0008.htm;tip0009.htm;tip0010.htm;tip0011.htm;tip0012.htm;tip0013.htm;welcome.mht;"
  printf '[quilo]\r\ncheckinternet=%s\r\nlastversion=%s\r\ninstalled=%s\r\ntimerdelay=10\r\nlastrundate=%s\r\n[tips]\r\nnr_tips=14\r\ntip_index=3\r\ntiplist=%s\r\n' \
    "$checks" "$VERSION" "$(LC_ALL=C date -d yesterday '+%-d %b %Y')" \
    "$(( $(date -d yesterday +%s) / 86400 + 25569 ))" "$tips" > "$1/quilo.ini"
  printf 'an earlier day\r\n' > "$1/quilo.log"
  touch -d yesterday "$1/quilo.log"
}

run() {  # run <probe>
  "$1" "$(date +%s%6N)"
}

median() { sort -n | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }
field() { grep "$1" "$2" | awk '{print $2}' | median; }

# The copies are made before any run, so their writing does not fall into
# a measurement.
for i in $(seq "$N"); do copy_install "$WORK/qv$i"; done
sync
: >"$WORK/base.txt"; : >"$WORK/first.txt"; : >"$WORK/later.txt"
for i in $(seq "$N"); do
  run "$BIN/startup_probe_baseline" >>"$WORK/base.txt"
  dir="$WORK/qv$i"
  run "$dir/quilo" >>"$WORK/first.txt"
  run "$dir/quilo" >>"$WORK/later.txt"
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
bt=$(field shown_ms "$WORK/base.txt"); bp=$(field painted_ms "$WORK/base.txt")
bm=$(field rss_kib "$WORK/base.txt")
echo "rounds: $N; session bus: $BUS"
echo "floor:        exposed after $bt ms, first frame painted after $bp ms, idle RSS $bm KiB"
for k in first later; do
  qt=$(field shown_ms "$WORK/$k.txt"); qp=$(field painted_ms "$WORK/$k.txt")
  qm=$(field rss_kib "$WORK/$k.txt")
  printf '%-13s exposed after %s ms, painted after %s ms, idle RSS %s KiB; ratios: exposed %s, painted %s, memory %s\n' \
    "$k start:" "$qt" "$qp" "$qm" "$(ratio "$qt" "$bt")" "$(ratio "$qp" "$bp")" "$(ratio "$qm" "$bm")"
done
