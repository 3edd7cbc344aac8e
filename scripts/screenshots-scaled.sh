#!/usr/bin/env bash
# Pictures of the launcher on a screen scaled to x2 (2560 x 1600) and on
# small screens, beside the x1 pictures of scripts/screenshots.sh: the
# window, a panel under the pointer, a panel reached with Tab, the Settings
# menu opened with F10, the window-size picker and the About box, driven
# with keys as a keyboard user drives them, on a bare screen and under a
# reparenting window manager (openbox), where the menu, the hint and the
# boxes must still land on the window. Each run starts from a fresh copy of
# demo/ without the network (automatic checks off). All are saved in
# build/screenshots-scaled/; a few go to docs/screenshots/ as 8-bit PNGs:
#   screenshot-x2-*.png                 (QT_SCALE_FACTOR=2 on 2560 x 1600)
#   screenshot-800x600-*.png            (x1 on 800 x 600)
#   screenshot-openbox-x2-*.png         (x2 on 2560 x 1600 under openbox)
#   screenshot-openbox-1024x600-*.png   (x1 on 1024 x 600 under openbox)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
OUT=docs/screenshots

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quilo

WORK="$ROOT/build/screenshots-scaled"
XVFB="" APP="" OPENBOX=""
cleanup() {
  [[ -n "$APP" ]] && kill "$APP" 2>/dev/null || true
  [[ -n "$OPENBOX" ]] && kill "$OPENBOX" 2>/dev/null || true
  [[ -n "$XVFB" ]] && kill "$XVFB" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
say() { echo "screenshots-scaled: $*"; }

source "$ROOT/scripts/virtual-display.sh"
# start_display <width>x<height>: a virtual display of that size.
start_display() {
  start_virtual_display "$WORK" "$1" && return 0
  say "no virtual display"; exit 1
}
save() {  # save <name>: the screen (or the part CROP names, WxH+X+Y), as an 8-bit PNG
  import -window root "$WORK/$1"
  # All are kept in $WORK; the repository takes the ones KEEP names.
  [[ " $KEEP " == *" ${1#"$PREFIX"-} "* ]] || { say "saved $WORK/$1"; return 0; }
  if [[ -n "${CROP:-}" ]]; then
    convert "$WORK/$1" -crop "$CROP" +repage -strip -colors 256 "PNG8:$OUT/$1"
  else
    convert "$WORK/$1" -strip -colors 256 "PNG8:$OUT/$1"
  fi
  say "saved $OUT/$1"
}

# run <prefix> <screen> [env...]: one tour of the window; under openbox
# when WM=openbox.
run() {
  local prefix=$1 screen=$2; shift 2
  PREFIX=$prefix
  rm -rf "$WORK/qv"
  mkdir -p "$WORK/qv" "$WORK/docs" "$WORK/desktop"
  cp -r "$ROOT/demo/." "$WORK/qv/"
  rm -rf "$WORK/qv/site-src"
  cp -f "$ROOT/build/release/src/quilo" "$WORK/qv/quilo"
  VERSION=$(sed -n 's/^set(QUILO_VERSION "\(.*\)")/\1/p' CMakeLists.txt)
  printf 'lastversion=%s\r\ncheckinternet=0\r\n' "$VERSION" >> "$WORK/qv/quilo.ini"
  start_display "$screen"
  if [[ "${WM:-}" == openbox ]]; then
    openbox --sm-disable >/dev/null 2>&1 &
    OPENBOX=$!
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      sleep 0.1
    done
  fi
  env "$@" QUILO_COMMON_DOCS_DIR="$WORK/docs" QUILO_DESKTOP_DIR="$WORK/desktop" "$WORK/qv/quilo" &
  APP=$!
  local win
  win=$(await_window "^Quillon Launcher$") || { say "the launcher did not show its window"; exit 1; }
  sleep 1.5
  save "$prefix-window.png"
  eval "$(xdotool getwindowgeometry --shell "$win")"
  local s=${SCALE:-1}
  xdotool mousemove $((X + 450 * s)) $((Y + (21 + 290) * s)); sleep 0.1
  xdotool mousemove $((X + 452 * s)) $((Y + (21 + 292) * s)); sleep 1
  save "$prefix-hover.png"
  # Away from the panels, then the keyboard: two Tabs reach the second panel.
  xdotool mousemove 1 1; sleep 0.3
  xdotool windowfocus "$win" 2>/dev/null || true
  xdotool key Tab Tab; sleep 1
  save "$prefix-keyboard.png"
  xdotool key F10; sleep 0.8
  save "$prefix-menu.png"
  xdotool key Return; sleep 1.2
  save "$prefix-windowsize.png"
  xdotool key Escape; sleep 0.5
  # Without a window manager nothing gives the focus back to the window.
  xdotool windowfocus "$win" 2>/dev/null || true
  xdotool key F10; sleep 0.5
  xdotool key Up Return; sleep 1.2
  save "$prefix-about.png"
  xdotool key Return; sleep 0.5
  xdotool windowfocus "$win" 2>/dev/null || true
  xdotool key Escape; sleep 0.5
  for _ in $(seq 50); do kill -0 "$APP" 2>/dev/null || break; sleep 0.1; done
  kill "$APP" 2>/dev/null || true
  wait "$APP" 2>/dev/null || true
  APP=""
  if [[ -n "$OPENBOX" ]]; then
    kill "$OPENBOX" 2>/dev/null || true
    wait "$OPENBOX" 2>/dev/null || true
    OPENBOX=""
  fi
}

mkdir -p "$WORK" "$OUT"
# The window (1400 x 1040 at x2) sits centred at 580, 280; the menu and
# boxes stay near it.
SCALE=2 CROP=1520x1120+520+240 KEEP="window.png keyboard.png windowsize.png" \
  run screenshot-x2 2560x1600 QT_SCALE_FACTOR=2
SCALE=1 KEEP="window.png menu.png windowsize.png" run screenshot-800x600 800x600
# The same under openbox, which frames the window and places it itself:
# the menu below the Settings link and the About box on the window.
# The menu at x2 reaches 2126 across: a wider cut than above.
WM=openbox SCALE=2 CROP=1640x1120+520+240 KEEP="menu.png about.png" \
  run screenshot-openbox-x2 2560x1600 QT_SCALE_FACTOR=2
WM=openbox SCALE=1 KEEP="menu.png" run screenshot-openbox-1024x600 1024x600
