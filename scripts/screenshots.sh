#!/usr/bin/env bash
# Makes the pictures of the README: runs the sample (scripts/run-demo.sh,
# which drives the real launcher under Xvfb, started with -noreset so the
# launcher never connects while the server resets, and saves its screenshots in
# build/demo-run/) and copies each picture to docs/screenshots/ as an 8-bit
# PNG (256 colours), small enough to keep in the repository. Run it without
# a display (unset DISPLAY), so the run is driven and photographed.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=docs/screenshots

env -u DISPLAY bash scripts/run-demo.sh
mkdir -p "$OUT"
n=0
for f in build/demo-run/screenshot*.png; do
  [ -f "$f" ] || continue
  convert "$f" -strip -colors 256 "PNG8:$OUT/$(basename "$f")"
  n=$((n + 1))
done
[ "$n" -gt 0 ] || { echo "screenshots: the run saved no pictures" >&2; exit 1; }
echo "screenshots: $n pictures in $OUT ($(du -sh "$OUT" | cut -f 1))"
