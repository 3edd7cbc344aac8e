#!/usr/bin/env bash
# How soon the launcher's window answers the pointer: the time from the
# window's first expose until a hovered action panel is painted white, with
# the start-up checks on against the local maker site (tools/site, HTTPS on
# 127.0.0.1), on a first start of the day and on a later start; medians of N
# rounds (default 9), each round a fresh installation copy started twice.
#
# The site is the sample site with nothing to offer this build: its upgrade
# entry ends at the running version and its alert's window is long over, so
# the checks download the versions file, read it and decide, and no box
# covers the window. The installation has run this version before (no change
# notes) and keeps a log of yesterday, which the first start replaces; the
# second start continues the day's log and reads the day's copy of the
# versions file instead of downloading it.
# FAULT=<name> makes the site play one of its faults for every request
# (tools/site: FAULT=silent takes each connection and never answers, FAULT=
# stall sends the first bytes and then nothing): the window must answer all
# the same. MODE=menuhover measures instead, with the start-up checks
# switched off, how soon the window answers while "Check for quilo.exe
# program update", chosen from the Settings menu 300 ms after the window
# appeared, waits for the site (the figure runs from the command's start).
# Runs under Xvfb when there is no display (the probe moves the X pointer).
# Uses the release build.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
N=${N:-9}
FAULT=${FAULT:-none}
MODE=${MODE:-hover}
cmake --preset release >/dev/null
cmake --build --preset release --target startup_probe_quilo quilo-publish maker_site >/dev/null
BUILD="$ROOT/build/release"
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD/CMakeCache.txt")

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

# The site.
SRC="$WORK/site-src"
mkdir -p "$SRC/installers" "$SRC/messages" "$SRC/keys"
cp "$ROOT/demo/site-src/keys/"*.pem "$SRC/keys/"
cp "$ROOT/demo/site-src/messages/hist2612.rtf" "$SRC/messages/"
echo "a stand-in installer" > "$SRC/installers/quilo-setup-$VERSION.run"
cat > "$SRC/versions.txt" <<EOT
[upgrades=exes]
quilo=3.50.0.0,$VERSION,12/10/2026,quilo-setup-$VERSION.run
[reserved]
[alerts=alerts]
hist2612=1/1/2000,30,New lottery history update,,,
[end]
EOT
"$BUILD/tools/publish/quilo-publish" site "$SRC" "$WORK/www" >/dev/null
"$BUILD/tools/maker_site" "$WORK/www" --port 0 --ca-file "$WORK/ca.pem" --fault "$FAULT" >"$WORK/site.log" 2>&1 </dev/null &
PIDS+=($!)
HOST=""
for _ in $(seq 100); do
  HOST=$(head -n 1 "$WORK/site.log" 2>/dev/null || true)
  [[ "$HOST" == 127.0.0.1:* ]] && break
  HOST=""; sleep 0.1
done
[[ -n "$HOST" ]] || { echo "the maker site did not start" >&2; cat "$WORK/site.log" >&2; exit 1; }
export QUILO_MAKER_HOST="$HOST" QUILO_CA_FILE="$WORK/ca.pem" no_proxy=127.0.0.1
export QUILO_DESKTOP_DIR="$WORK/desktop"
mkdir -p "$WORK/desktop"
# Qt wants a private runtime folder; one of the run's own keeps its warning
# out of the output.
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

median() { sort -n | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }
run() {  # run <installation> <docs folder>
  QUILO_COMMON_DOCS_DIR="$2" "$1/quilo" "$(date +%s%6N)" "$MODE"
}

: >"$WORK/first.txt"; : >"$WORK/later.txt"
for i in $(seq "$N"); do
  dir="$WORK/qv$i"; docs="$WORK/docs$i"
  mkdir -p "$dir" "$docs"
  cp -r "$ROOT/demo/." "$dir/"
  cp "$BUILD/bench/startup_probe_quilo" "$dir/quilo"
  printf '[quilo]\r\nmakerkey=%s\r\nlastversion=%s\r\n' \
    "$(sed -n 's/^makerkey=//p' "$ROOT/demo/quilo.ini" | tr -d '\r')" "$VERSION" > "$dir/quilo.ini"
  if [[ "$MODE" == menuhover ]]; then printf 'checkinternet=0\r\n' >> "$dir/quilo.ini"; fi
  printf 'an earlier day\r\n' > "$dir/quilo.log"
  touch -d yesterday "$dir/quilo.log"
  run "$dir" "$docs" >>"$WORK/first.txt"
  run "$dir" "$docs" >>"$WORK/later.txt"
done
[[ "$FAULT" != none || -f "$WORK/docs1/marrowby/mbvers.dat" ]] || echo "warning: no versions copy was saved" >&2

report() {  # report <name> <file>
  local a i
  a=$(grep answered_ms "$2" | awk '{print $2}' | median)
  i=$(grep idle_ms "$2" | awk '{print $2}' | median)
  printf '%-12s answered %s ms after the first expose (median of %s; start-up work began at %s ms; all: %s)\n' \
    "$1" "$a" "$(grep -c answered_ms "$2")" "$i" "$(grep answered_ms "$2" | awk '{printf "%s ", $2}')"
}
echo "site: https://$HOST ($FAULT), version $VERSION, mode $MODE, rounds: $N"
report "first start" "$WORK/first.txt"
report "later start" "$WORK/later.txt"
