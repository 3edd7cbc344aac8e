#!/usr/bin/env bash
# A look at the launcher under Wayland: Weston runs inside a virtual X
# display (its x11 backend), the launcher runs on Qt's wayland platform in
# it, and the pointer and keys are driven through the X display as a user
# would: a panel under the pointer, the title strip dragged, the Settings
# menu clicked after the drag (it opens below the link wherever the window
# went), the link's look after the menu, the About box from F10. The
# pictures go to build/wayland-look/*.png; look at them. Then the placement
# rows of tests/desktop/placement_test.sh run on X11 under the same
# compositor (XWayland): the window centred, the menu below the Settings
# link, the focused panel's hint below its panel; the script fails when one
# does not hold.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quilo

WORK="$ROOT/build/wayland-look"
rm -rf "$WORK"
mkdir -p "$WORK/qv" "$WORK/docs" "$WORK/desktop"
mkdir -m 700 "$WORK/runtime"
cp -r "$ROOT/demo/." "$WORK/qv/"
rm -rf "$WORK/qv/site-src"
cp -f "$ROOT/build/release/src/quilo" "$WORK/qv/quilo"
VERSION=$(sed -n 's/^set(QUILO_VERSION "\(.*\)")/\1/p' CMakeLists.txt)
printf 'lastversion=%s\r\ncheckinternet=0\r\n' "$VERSION" >> "$WORK/qv/quilo.ini"

XVFB="" WESTON="" APP=""
cleanup() {
  [[ -n "$APP" ]] && kill "$APP" 2>/dev/null || true
  [[ -n "$WESTON" ]] && kill "$WESTON" 2>/dev/null || true
  [[ -n "$XVFB" ]] && kill "$XVFB" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
say() { echo "wayland-look: $*"; }
shot() { import -window root "$WORK/$1"; say "saved $WORK/$1"; }

source "$ROOT/scripts/virtual-display.sh"
start_virtual_display "$WORK" || { say "no virtual display"; exit 1; }
export XDG_RUNTIME_DIR="$WORK/runtime"
weston --backend=x11-backend.so --width=1200 --height=760 --socket=wayland-quilo --idle-time=0 \
  >"$WORK/weston.log" 2>&1 &
WESTON=$!
for _ in $(seq 100); do [[ -S "$XDG_RUNTIME_DIR/wayland-quilo" ]] && break; sleep 0.1; done
[[ -S "$XDG_RUNTIME_DIR/wayland-quilo" ]] || { say "weston did not start (see $WORK/weston.log)"; exit 1; }
sleep 1

(cd "$WORK/qv" && exec env WAYLAND_DISPLAY=wayland-quilo QT_QPA_PLATFORM=wayland \
  QUILO_COMMON_DOCS_DIR="$WORK/docs" QUILO_DESKTOP_DIR="$WORK/desktop" ./quilo) >"$WORK/quilo.out" 2>&1 &
APP=$!
sleep 3
# Weston learns where the pointer is only when it crosses into its window:
# out of it and back, so the first moves and clicks land where they are sent.
xdotool mousemove 1270 790; sleep 0.3
xdotool mousemove 600 400; sleep 0.3
shot wayland-window.png

# Where Weston put the window: no X tool can ask a Wayland compositor, so
# it is found on the screen, as the box of its maroon (#800000) strip and
# frame, whose top-left corner is the window's.
locate() {  # locate <picture>: sets X and Y
  local box
  box=$(convert "$WORK/$1" -fill black +opaque "#800000" -fill white -opaque "#800000" -format "%@" info:)
  X=$(sed 's/^[0-9]*x[0-9]*+\([0-9]*\)+\([0-9]*\)$/\1/' <<<"$box")
  Y=$(sed 's/^[0-9]*x[0-9]*+\([0-9]*\)+\([0-9]*\)$/\2/' <<<"$box")
  say "the window is at $X, $Y"
}
locate wayland-window.png
drag() {  # drag <from x> <from y> <dx> <dy>
  xdotool mousemove "$1" "$2" mousedown 1; sleep 0.3
  for i in $(seq 10); do xdotool mousemove $(($1 + $3 * i / 10)) $(($2 + $4 * i / 10)); sleep 0.05; done
  xdotool mouseup 1; sleep 0.8
}
xdotool mousemove $((X + 450)) $((Y + 21 + 290)); sleep 0.2
xdotool mousemove $((X + 452)) $((Y + 21 + 292)); sleep 1
shot wayland-hover.png
drag $((X + 300)) $((Y + 10)) -150 100
shot wayland-dragged.png
locate wayland-dragged.png
xdotool mousemove $((X + 8 + 470)) $((Y + 21 + 15)); sleep 0.3
xdotool click 1; sleep 1
shot wayland-menu-after-drag.png
xdotool key Escape; sleep 0.3
xdotool mousemove 5 700; sleep 0.6
shot wayland-links-after-menu.png
xdotool mousemove $((X + 200)) $((Y + 300)); sleep 0.3
xdotool key F10; sleep 0.6
xdotool key Up Return; sleep 1.2
shot wayland-about.png
xdotool key Escape; sleep 0.5
xdotool key Escape; sleep 0.5
kill "$APP" 2>/dev/null || true
wait "$APP" 2>/dev/null || true
APP=""

# The same compositor for X11 programs: the placement rows under XWayland.
bash tests/desktop/placement_test.sh "$ROOT/build/release/src/quilo" "$ROOT/demo" xwayland
