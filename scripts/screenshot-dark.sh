#!/usr/bin/env bash
# Photographs the launcher under a dark desktop theme, as GNOME hands it to
# Qt programs (QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark, from
# setup.sh's qt6-gtk-platformtheme): the sample installation in a virtual
# X display under openbox, the tip pane shown and "Web FAQ" reached with
# Tab. Saves docs/screenshots/screenshot-dark.png (8-bit PNG).
#   bash scripts/screenshot-dark.sh [path of a built quilo]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
QUILO=${1:-}
if [[ -z "$QUILO" ]]; then
  for q in build/release/src/quilo build/debug/src/quilo; do [[ -x "$q" ]] && { QUILO=$q; break; }; done
fi
[[ -x "$QUILO" ]] || { echo "screenshot-dark: build the launcher first (cmake --build --preset release)" >&2; exit 1; }

RUN=$ROOT/build/dark-run
rm -rf "$RUN"; mkdir -p "$RUN"
cp -r demo "$RUN/qv"
cp "$QUILO" "$RUN/qv/quilo"

source "$ROOT/scripts/virtual-display.sh"
cleanup() { kill "${APP:-}" "${WM:-}" 2>/dev/null || true; stop_virtual_display; }
trap cleanup EXIT
start_virtual_display "$RUN" || { echo "screenshot-dark: no virtual display" >&2; exit 1; }
openbox >/dev/null 2>&1 &
WM=$!
sleep 0.5

# The maker's site is a closed port on this machine: the start-up checks end
# at once and show nothing.
export QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark QUILO_MAKER_HOST=127.0.0.1:9
export ASAN_OPTIONS=detect_leaks=0
(cd "$RUN/qv" && exec ./quilo) >"$RUN/quilo.out" 2>&1 &
APP=$!

WIN=$(await_window "^Quillon Launcher$") || { echo "screenshot-dark: the launcher did not show its window" >&2; exit 1; }
# The sample was just updated: its change notes come first.
if NOTES=$(await_window "^Your Quillon Start Program has been Updated$"); then
  sleep 0.5
  xdotool windowfocus "$NOTES" 2>/dev/null || true
  xdotool key Escape
  sleep 0.5
fi
xdotool mousemove 5 5
xdotool windowfocus "$WIN" 2>/dev/null || true
sleep 0.5
# Five panels, Settings, Web FAQ.
for _ in $(seq 7); do xdotool key Tab; sleep 0.2; done
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$WIN")"
mkdir -p docs/screenshots
import -window root -crop 700x520+"$X"+"$Y" +repage "$RUN/screenshot-dark.png"
convert "$RUN/screenshot-dark.png" -strip -colors 256 PNG8:docs/screenshots/screenshot-dark.png
echo "screenshot-dark: docs/screenshots/screenshot-dark.png"
