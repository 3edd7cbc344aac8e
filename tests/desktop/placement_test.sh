#!/usr/bin/env bash
# Where the real launcher puts what it opens, on the screens and scales
# users have, bare and under a reparenting window manager (openbox):
#   screen {1280x800, 1024x600, 2560x1600} x scale {1, 1.5, 2} x {none, openbox}
# For each row the launcher is started on the sample installation and
# driven with keys as a keyboard user drives it:
#   - the window opens centred on the screen;
#   - F10: the Settings menu's top-left lies right below the Settings link
#     (moved left only as far as the screen's right edge asks);
#   - Tab: the first panel's hint starts below that panel, within its width
#     and within a panel's height of its bottom edge;
#   - F10, Up, Enter: the About box is centred on the launcher and inside
#     the screen (where it fits; a larger one keeps its top-left corner on
#     the screen);
#   - under a window manager, Esc and at once F10: the menu opens, with no
#     panel's hint.
# Every geometry is read from the X server (xwininfo, xprop), in the
# screen's pixels, never from the launcher. One Xvfb serves every row of a
# screen size. Usage: placement_test.sh <quilo executable> <demo folder>.
# Exits 77 (skipped) when Xvfb, openbox or the X tools are missing.
#
# With a third argument "xwayland" the rows run instead on X11 under
# Weston (XWayland, Weston's own window manager), screen 1280x800 at scales
# 1 and 1.5 and 2560x1600 at 2, without the About box (Weston places X11
# dialogs itself): scripts/wayland-look.sh runs it; it needs weston and
# Xwayland. It stays out of ctest: Weston 10's window manager now and then
# (about one run in five on a busy machine) keeps a new window at its
# corner (32, 32) whatever place the window was made at.
set -euo pipefail
QUILO=$1
DEMO=$2
MODE=${3:-}

for tool in Xvfb xdpyinfo openbox xdotool xprop xwininfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/virtual-display.sh"
WORK=$(mktemp -d)
XVFB="" WM="" APP=""
stop() {  # stop <variable name>: ends the process it names and clears it
  local pid=${!1}
  [[ -n "$pid" ]] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  printf -v "$1" '%s' ""
}
cleanup() {
  stop APP
  stop WM
  stop XVFB
  rm -rf "$WORK"
}
trap cleanup EXIT
ROW=""
fail() { echo "FAILED ($ROW): $*"; exit 1; }

# The sample installation without the network (automatic checks off, the
# change notes already seen), and the user's own folders under $WORK.
INSTALL="$WORK/qv"
mkdir -p "$INSTALL" "$WORK/docs" "$WORK/desktop" "$WORK/home"
mkdir -m 700 "$WORK/runtime"
cp -r "$DEMO/." "$INSTALL/"
rm -rf "$INSTALL/site-src"
cp "$QUILO" "$INSTALL/quilo"
VERSION=$(sed -n 's/^set(QUILO_VERSION "\(.*\)")/\1/p' "$DEMO/../CMakeLists.txt")
[[ -n "$VERSION" ]] || fail "no version in $DEMO/../CMakeLists.txt"
printf 'lastversion=%s\r\ncheckinternet=0\r\n' "$VERSION" >>"$INSTALL/quilo.ini"
export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/runtime"
export QUILO_COMMON_DOCS_DIR="$WORK/docs" QUILO_DESKTOP_DIR="$WORK/desktop" QUILO_MAKER_HOST="127.0.0.1:9"
export ASAN_OPTIONS=detect_leaks=0
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

# "left top width height" of a window's client area on the screen.
geometry() {
  local info
  info=$(xwininfo -id "$1") || return 1
  sed -n 's/.*Absolute upper-left X: *\(-\?[0-9]*\).*/\1/p;s/.*Absolute upper-left Y: *\(-\?[0-9]*\).*/\1/p;
          s/.*Width: *\([0-9]*\).*/\1/p;s/.*Height: *\([0-9]*\).*/\1/p' <<<"$info" | tr '\n' ' '
}
# The kind of window: TOOLTIP and DIALOG as the program names them
# (_NET_WM_WINDOW_TYPE); POPUP_MENU, the other window that bypasses the
# window manager; NORMAL otherwise.
kind() {
  local type
  type=$(xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null)
  if [[ "$type" == *_NET_WM_WINDOW_TYPE_TOOLTIP* ]]; then echo TOOLTIP
  elif [[ "$type" == *_NET_WM_WINDOW_TYPE_DIALOG* ]]; then echo DIALOG
  elif xwininfo -id "$1" 2>/dev/null | grep -q "Override Redirect State: yes"; then echo POPUP_MENU
  else echo NORMAL
  fi
}
# await_kind <kind>: the id of the launcher's visible window of that kind,
# waiting up to 20 s.
await_kind() {
  local w
  for _ in $(seq 200); do
    for w in $(xdotool search --onlyvisible --pid "$APP" 2>/dev/null); do
      [[ "$w" != "$MAIN" && "$(kind "$w")" == "$1" ]] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
# gone_kind <kind>: waits until no window of that kind is visible.
gone_kind() {
  for _ in $(seq 100); do
    local seen=""
    for w in $(xdotool search --onlyvisible --pid "$APP" 2>/dev/null); do
      [[ "$(kind "$w")" == "$1" ]] && seen=1
    done
    [[ -z "$seen" ]] && return 0
    sleep 0.1
  done
  fail "a $1 window stayed open"
}
# near <a> <b>: the two differ by at most a pixel (rounding at x1.5).
near() { (($1 - $2 <= 1 && $2 - $1 <= 1)); }
# Keys go to the launcher: with a window manager it has the focus; on a
# bare screen the focus is given to it, as nothing else gives it.
focus_main() { [[ "$WM_NAME" == openbox ]] || xdotool windowfocus "$MAIN" 2>/dev/null || true; }
WM_NAME=bare

# start_screen <width>x<height>: one virtual screen for the rows of that size.
start_screen() {
  start_virtual_display "$WORK" "$1" || fail "Xvfb did not start"
  SCREEN_W=${1%x*} SCREEN_H=${1#*x}
}
start_wm() {
  openbox --sm-disable >/dev/null 2>&1 &
  WM=$! WM_NAME=openbox
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    sleep 0.1
  done
  fail "openbox did not start"
}
stop_wm() {
  stop WM
  WM_NAME=bare
  # The root window forgets the manager that left.
  xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null || true
}

# row <scale>: one launcher run at that scale on the current screen.
row() {
  local scale=$1 wx wy ww wh s100 mx my mw mh
  ROW="${SCREEN_W}x${SCREEN_H} x$scale $WM_NAME"
  (cd "$INSTALL" && exec env QT_SCALE_FACTOR="$scale" "$INSTALL/quilo") >"$WORK/quilo.out" 2>&1 &
  APP=$!
  MAIN=""
  for _ in $(seq 300); do
    MAIN=$(xdotool search --onlyvisible --name "^Quillon Launcher$" 2>/dev/null | head -n 1 || true)
    [[ -n "$MAIN" ]] && break
    sleep 0.1
  done
  [[ -n "$MAIN" ]] || fail "the launcher did not show its window: $(tail -n 5 "$WORK/quilo.out")"
  # Placed once the window manager has framed it (it sets the frame's
  # extents then); bare, once it is mapped.
  if [[ "$WM_NAME" == openbox ]]; then
    for _ in $(seq 100); do
      xprop -id "$MAIN" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && break
      sleep 0.1
    done
  fi
  read -r wx wy ww wh <<<"$(geometry "$MAIN")"
  # The window centred on the screen (these have no panels), its top-left
  # corner on the screen when it is larger.
  local cx=$(((SCREEN_W - ww) / 2)) cy=$(((SCREEN_H - wh) / 2))
  ((cx < 0)) && cx=0
  ((cy < 0)) && cy=0
  near "$wx" "$cx" && near "$wy" "$cy" || fail "the window is at $wx,$wy, not centred at $cx,$cy"
  # The scale as the window shows it, in hundredths (the window is 700 wide).
  s100=$((ww * 100 / 700))
  sc() { echo $((($1 * s100 + 50) / 100)); }  # design pixels to screen pixels

  # F10: the menu, right below the Settings link (at 456, 29 to 510, 45).
  focus_main
  xdotool key F10
  local menu
  menu=$(await_kind POPUP_MENU) || fail "F10 opened no menu"
  read -r mx my mw mh <<<"$(geometry "$menu")"
  local lx=$((wx + $(sc 456))) lb=$((wy + $(sc 45)))
  near "$my" "$lb" || fail "the menu's top is at $my, the Settings link's bottom at $lb (window at $wx,$wy)"
  if ! near "$mx" "$lx"; then
    ((mx < lx)) && near $((mx + mw)) "$SCREEN_W" ||
      fail "the menu's left is at $mx, the Settings link's at $lx (window at $wx,$wy)"
  fi
  xdotool key Escape
  gone_kind POPUP_MENU

  # Tab: the first panel (311, 152 to 678, 203; lifted a pixel while lit)
  # and its hint.
  focus_main
  xdotool key Tab
  local hint hx hy pl pr pb ph
  hint=$(await_kind TOOLTIP) || fail "the focused panel showed no hint"
  read -r hx hy _ _ <<<"$(geometry "$hint")"
  pl=$((wx + $(sc 319))) pr=$((wx + $(sc 686))) pb=$((wy + $(sc 202))) ph=$(sc 51)
  ((hx >= pl && hx <= pr)) || fail "the hint's left is at $hx, outside the panel's $pl..$pr"
  ((hy >= pb && hy <= pb + ph)) || fail "the hint's top is at $hy, not below the panel's bottom $pb"

  # About, the menu's last command.
  xdotool key F10
  await_kind POPUP_MENU >/dev/null || fail "F10 opened no menu for About"
  xdotool key Up Return
  local about ax ay aw ah ex ey
  about=$(await_kind DIALOG) || fail "the About box did not open"
  sleep 0.3
  read -r ax ay aw ah <<<"$(geometry "$about")"
  # Centred on the launcher, kept inside the screen.
  ex=$((wx + ww / 2 - aw / 2)) ey=$((wy + wh / 2 - ah / 2))
  ((ex + aw > SCREEN_W)) && ex=$((SCREEN_W - aw))
  ((ey + ah > SCREEN_H)) && ey=$((SCREEN_H - ah))
  ((ex < 0)) && ex=0
  ((ey < 0)) && ey=0
  # Weston puts an X11 program's dialog where it likes beside its owner,
  # whatever place the dialog asks for (at x1.5 partly off the screen): the
  # About box is not checked there.
  if [[ "$WM_NAME" != weston ]]; then
    near "$ax" "$ex" && near "$ay" "$ey" ||
      fail "the About box is at $ax,$ay, expected $ex,$ey (window $wx,$wy ${ww}x$wh, box ${aw}x$ah)"
  fi
  # Esc closes the box and F10 follows right after: the menu opens, and the
  # panel's hint does not show over it. (A bare screen gives the focus back
  # to no one, nor does Weston's window manager for X11 programs.)
  if [[ "$WM_NAME" == openbox ]]; then
    xdotool key Escape
    sleep 0.15
    xdotool key F10
    await_kind POPUP_MENU >/dev/null || fail "F10 right after the About box opened no menu"
    sleep 0.3
    for w in $(xdotool search --onlyvisible --pid "$APP" 2>/dev/null); do
      [[ "$(kind "$w")" != TOOLTIP ]] || fail "a panel's hint showed with the menu opened after the About box"
    done
  fi
  echo "ok: $ROW: window $wx,$wy; menu $mx,$my; hint $hx,$hy; About $ax,$ay"
  stop APP
}

# start_weston <width>x<height>: Weston with that output inside the virtual
# screen, and DISPLAY switched to its XWayland server.
start_weston() {
  mkdir -p -m 700 "$WORK/weston-runtime"
  XDG_RUNTIME_DIR="$WORK/weston-runtime" weston --backend=x11-backend.so --width="${1%x*}" --height="${1#*x}" \
    --socket=wayland-placement --idle-time=0 --xwayland >"$WORK/weston.log" 2>&1 &
  WM=$! WM_NAME=weston
  local xd=""
  for _ in $(seq 100); do
    xd=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$WORK/weston.log" | head -n 1)
    [[ -n "$xd" ]] && break
    sleep 0.1
  done
  [[ -n "$xd" ]] || fail "weston gave no XWayland display: $(tail -n 5 "$WORK/weston.log")"
  export DISPLAY=$xd
  # Weston starts XWayland and its window manager on the first connection:
  # the rows begin once the window manager is there, as on a desktop.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || fail "Weston's window manager did not start"
  SCREEN_W=${1%x*} SCREEN_H=${1#*x}
}

if [[ "$MODE" == xwayland ]]; then
  for tool in weston Xwayland; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
  done
  # Rows where the window fits the screen: Weston takes a window asked for
  # at the screen's corner as one that asked for no place.
  start_screen 1300x820
  start_weston 1280x800
  for scale in 1 1.5; do row "$scale"; done
  stop WM
  start_screen 2600x1620
  start_weston 2560x1600
  row 2
  echo "ok: under XWayland every row placed the window, the menu and the hint right"
  exit 0
fi

for screen in 1280x800 1024x600 2560x1600; do
  start_screen "$screen"
  for scale in 1 1.5 2; do row "$scale"; done
  start_wm
  for scale in 1 1.5 2; do row "$scale"; done
  stop_wm
done
echo "ok: every row placed the menu, the hint and the About box right"
