#!/usr/bin/env bash
# Builds the launcher and runs it on a copy of the sample installation in
# build/demo-run/qv, against the sample maker site served over HTTPS on
# 127.0.0.1 (scripts/maker-site.sh; QUILO_MAKER_HOST and QUILO_CA_FILE point
# the launcher at it). Files left there by an earlier run (quilo.ini, the log)
# are kept, so a second run shows what a second start does; --fresh starts
# over. Without a display the launcher runs under Xvfb: screenshots of the
# window, a highlighted panel with its hint, the Settings menu, the window-size
# picker, the change notes, the About box and Contact Us are saved in
# build/demo-run/, then the launcher is closed with Esc.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quilo

RUN="$ROOT/build/demo-run"
INSTALL="$RUN/qv"
if [[ "${1:-}" == "--fresh" ]]; then rm -rf "$RUN"; shift; fi
mkdir -p "$INSTALL"
cp -rn "$ROOT/demo/." "$INSTALL/"
cp -f "$ROOT/build/release/src/quilo" "$INSTALL/quilo"

# The sample maker site, for as long as this run lasts.
bash scripts/maker-site.sh --watch $$ >/dev/null
set -a; . "$ROOT/build/demo-site/env"; set +a
# The sample installation's shared folders stay inside the run folder.
export QUILO_COMMON_DOCS_DIR="${QUILO_COMMON_DOCS_DIR:-$RUN/docs}"
export QUILO_DESKTOP_DIR="${QUILO_DESKTOP_DIR:-$RUN/desktop}"
mkdir -p "$QUILO_COMMON_DOCS_DIR" "$QUILO_DESKTOP_DIR"

if [[ -n "${DISPLAY:-}" ]]; then
  exec "$INSTALL/quilo" "$@"
fi

# No display: a virtual one, and pictures of what a user would see.
# Xvfb picks a free display number itself and writes it to the pipe.
exec 5>"$RUN/display"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
exec 5>&-
trap 'kill $XVFB 2>/dev/null || true' EXIT
for _ in $(seq 100); do [[ -s "$RUN/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$RUN/display")"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$INSTALL/quilo" "$@" &
APP=$!
WIN=""
for _ in $(seq 100); do
  WIN=$(xdotool search --name "^Quillon Launcher$" 2>/dev/null | head -1 || true)
  [[ -n "$WIN" ]] && break
  sleep 0.1
done
if [[ -z "$WIN" ]]; then
  echo "The launcher did not show its window." >&2
  wait $APP || true
  exit 1
fi
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$WIN")"
shot() { import -window root -crop 700x520+"$X"+"$Y" +repage "$RUN/$1"; echo "saved $RUN/$1"; }
shot screenshot.png
# The pointer on the third panel: it is highlighted and its hint shows.
xdotool mousemove $((X + 450)) $((Y + 21 + 290))
sleep 0.1
xdotool mousemove $((X + 452)) $((Y + 21 + 292))
sleep 1
shot screenshot-hover.png
# The Settings menu.
open_menu() { xdotool mousemove $((X + 8 + 470)) $((Y + 21 + 15)) click 1; sleep 0.7; }
open_menu
import -window root -crop 760x560+"$X"+"$Y" +repage "$RUN/screenshot-menu.png"; echo "saved $RUN/screenshot-menu.png"
xdotool key Escape; sleep 0.3
# A Settings command chosen with the keyboard, its window photographed, then Esc.
menu_shot() {  # menu_shot <downs> <file>
  open_menu
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return; sleep 1.2
  import -window root "$RUN/$2"; echo "saved $RUN/$2"
  xdotool key Escape; sleep 0.5
}
menu_shot 1 screenshot-windowsize.png
menu_shot 4 screenshot-changes.png
menu_shot 5 screenshot-about.png
# Contact Us.
xdotool mousemove $((X + 8 + 620)) $((Y + 21 + 15)) click 1; sleep 1
import -window root "$RUN/screenshot-contact.png"; echo "saved $RUN/screenshot-contact.png"
xdotool key Escape; sleep 0.5
# Close the launcher with Esc as a user would.
if kill -0 $APP 2>/dev/null; then
  xdotool windowfocus "$WIN" 2>/dev/null || true
  xdotool key Escape 2>/dev/null || true
fi
for _ in $(seq 50); do kill -0 $APP 2>/dev/null || break; sleep 0.1; done
if kill -0 $APP 2>/dev/null; then kill $APP; fi
wait $APP || true
kill "$MAKER_SITE_PID" 2>/dev/null || true
echo "Log: $INSTALL/quilo.log"
echo "Settings: $INSTALL/quilo.ini"
