#!/usr/bin/env bash
# The real launcher under a window manager (openbox on Xvfb), which the
# offscreen platform of the GUI tests does not have:
#   - the captions the window manager shows are exactly the windows' own
#     ("Quillon Launcher" for the main window, nothing appended);
#   - the text viewer (the change notes shown after an update) lays its outer
#     frame, title bar included, on the main window's rectangle;
#   - the window's class is the one the installed desktop entry names;
#   - "quilo -reverse" passes "-reverse" on to the DOS monitor (Qt has an
#     option of that name);
#   - the message viewer opened with no saved message has an empty caption
#     (Qt would name it after the application);
#   - one launcher per installation: a second start of the folder brings
#     the running window back from the task bar and ends, a start of
#     another folder runs beside it, and a launcher that was killed does
#     not keep the next start of its folder from running.
# Usage: desktop_test.sh <quilo executable> <demo folder>. Exits 77 (skipped)
# when Xvfb, openbox, the X tools or python3 are missing.
set -euo pipefail
QUILO=$1
DEMO=$2

for tool in Xvfb xdpyinfo openbox xdotool xprop xwininfo python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/virtual-display.sh"
WORK=$(mktemp -d)
XVFB="" WM="" APP="" HOLD="" OTHER=""
cleanup() {
  [[ -n "$APP" ]] && kill "$APP" 2>/dev/null || true
  [[ -n "$OTHER" ]] && kill "$OTHER" 2>/dev/null || true
  [[ -n "$WM" ]] && kill "$WM" 2>/dev/null || true
  [[ -n "$XVFB" ]] && kill "$XVFB" 2>/dev/null || true
  [[ -n "$HOLD" ]] && kill "$HOLD" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; [[ -f "$INSTALL/quilo.log" ]] && tail -n 20 "$INSTALL/quilo.log"; exit 1; }

# A fresh copy of the sample installation. Its quilo.ini names no last
# version, so the launcher starts as just updated and shows its change notes
# in the text viewer. The maker's host is a closed port: the start-up checks
# fail at once.
INSTALL="$WORK/qv"
mkdir -p "$INSTALL" "$WORK/docs" "$WORK/desktop" "$WORK/home"
mkdir -m 700 "$WORK/runtime"
cp -r "$DEMO/." "$INSTALL/"
# The sample's saved message is left out: the message viewer is checked
# below as it opens without any.
rm -rf "$INSTALL/site-src" "$INSTALL/messages"
cp "$QUILO" "$INSTALL/quilo"
# The DOS monitor only records how it was called: the sample's starts
# DOSBox, whose window would take the focus whenever it came up.
cat >"$INSTALL/mbdosmon.exe" <<'EOT'
#!/bin/sh
args=""
for a in "$@"; do args="$args [$a]"; done
printf 'mbdosmon.exe%s\n' "$args" >> "$(dirname "$0")/stand-in.log"
EOT
chmod +x "$INSTALL/mbdosmon.exe"

# The closed port: a helper binds a free port on 127.0.0.1 and holds it,
# never listening, for the whole test, so connections to it are refused and
# no server of another test can take it meanwhile.
python3 -c 'import signal, socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1], flush=True)
signal.pause()' >"$WORK/port" &
HOLD=$!
for _ in $(seq 100); do [[ -s "$WORK/port" ]] && break; sleep 0.1; done
[[ -s "$WORK/port" ]] || fail "no closed port for the maker's host"
export HOME="$WORK/home" QUILO_MAKER_HOST="127.0.0.1:$(head -n 1 "$WORK/port")"
export QUILO_COMMON_DOCS_DIR="$WORK/docs" QUILO_DESKTOP_DIR="$WORK/desktop"
# The user's runtime folder, where a launcher's lock and socket go.
export XDG_RUNTIME_DIR="$WORK/runtime"
export ASAN_OPTIONS=detect_leaks=0
unset QT_QPA_PLATFORM

start_virtual_display "$WORK" || fail "Xvfb did not start"

openbox --sm-disable >/dev/null 2>&1 &
WM=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || fail "openbox did not start"

# await <title prefix>: the id of the first visible window whose name starts
# with the text, waiting up to 30 s.
await() {
  local w=""
  for _ in $(seq 300); do
    w=$(xdotool search --onlyvisible --name "^$1" 2>/dev/null | head -n 1 || true)
    [[ -n "$w" ]] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
# The caption the window manager shows (_NET_WM_NAME).
caption() { xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
# "left top width height" of a window's outer frame: its client area as X
# places it, widened by the frame extents the window manager sets.
outer() {
  local info x y w h l=0 r=0 t=0 b=0 ext
  info=$(xwininfo -id "$1")
  x=$(sed -n 's/.*Absolute upper-left X: *\(-\?[0-9]*\).*/\1/p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *\(-\?[0-9]*\).*/\1/p' <<<"$info")
  w=$(sed -n 's/.*Width: *\([0-9]*\).*/\1/p' <<<"$info")
  h=$(sed -n 's/.*Height: *\([0-9]*\).*/\1/p' <<<"$info")
  ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  if [[ -n "$ext" ]]; then IFS=, read -r l r t b <<<"$ext"; fi
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
# close_by_escape <window>: Esc to the window as a user presses it, the
# window activated first (a key sent to an inactive window goes through
# XSendEvent, which fails now and then); pressed again while the window
# stays. Fails when it never goes.
close_by_escape() {
  local _try _
  for _try in 1 2 3 4 5; do
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    xdotool key Escape
    for _ in $(seq 20); do
      xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable" || return 0
      sleep 0.1
    done
  done
  return 1
}
top_extent() {
  local ext
  ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  [[ -n "$ext" ]] && cut -d, -f3 <<<"$ext" || echo 0
}

(cd "$INSTALL" && exec "$INSTALL/quilo" -reverse) >"$WORK/quilo.out" 2>&1 &
APP=$!

MAIN=$(await "Quillon Launcher") || fail "the main window did not appear"
[[ "$(caption "$MAIN")" == "Quillon Launcher" ]] || fail "main window caption is \"$(caption "$MAIN")\""
echo "ok: the main window's caption is \"Quillon Launcher\""

# An X11 desktop matches the window to the installed entry
# quillon-quilo.desktop by the window class the entry names
# (StartupWMClass=quilo).
xprop -id "$MAIN" WM_CLASS | grep -q '= "quilo", "quilo"$' ||
  fail "main window class is $(xprop -id "$MAIN" WM_CLASS)"
echo "ok: the main window's class is quilo"

VIEW=$(await "Your Quillon Start Program has been Updated") || fail "the change notes did not appear"
[[ "$(caption "$VIEW")" == "Your Quillon Start Program has been Updated" ]] ||
  fail "viewer caption is \"$(caption "$VIEW")\""
echo "ok: the viewer's caption is its own title"

# The viewer's frame settles once the window manager has framed it.
want=$(outer "$MAIN")
got=""
for _ in $(seq 100); do
  got=$(outer "$VIEW")
  [[ "$got" == "$want" && "$(top_extent "$VIEW")" -gt 0 ]] && break
  sleep 0.1
done
[[ "$(top_extent "$VIEW")" -gt 0 ]] || fail "openbox gave the viewer no frame, so nothing is checked"
[[ "$got" == "$want" ]] || fail "viewer frame is at $got, the main window at $want (left top width height)"
echo "ok: the viewer's frame covers the main window ($got)"

close_by_escape "$VIEW" || fail "Esc did not close the change notes"

# "Start Quillon", the first action panel.
read -r mx my _ _ <<<"$(outer "$MAIN")"
xdotool mousemove $((mx + 8 + 311 + 150)) $((my + 21 + 131 + 25))
sleep 0.2
xdotool click 1
for _ in $(seq 100); do
  [[ -f "$INSTALL/stand-in.log" ]] && grep -q "mbdosmon.exe" "$INSTALL/stand-in.log" && break
  sleep 0.1
done
[[ -f "$INSTALL/stand-in.log" ]] || fail "the DOS monitor was not started"
grep -q "mbdosmon.exe \[1\] \[-reverse\]$" "$INSTALL/stand-in.log" ||
  fail "the DOS monitor got: $(cat "$INSTALL/stand-in.log")"
echo "ok: the DOS monitor got \"1 -reverse\""

# "Browse PAST MESSAGES", the fifth Settings command, with no saved message:
# the viewer's caption is empty, not the application's name.
xdotool mousemove $((mx + 8 + 448 + 27)) $((my + 21 + 8 + 8))
sleep 0.2
xdotool click 1
# The menu is up once the program shows a second window.
for _ in $(seq 100); do
  [[ $(xdotool search --onlyvisible --pid "$APP" 2>/dev/null | grep -vx "$MAIN" | wc -l) -gt 0 ]] && break
  sleep 0.1
done
for _ in 1 2 3 4 5; do xdotool key Down; done
xdotool key Return
# The viewer: the program's framed window of 626 x 438.
VIEWER=""
for _ in $(seq 300); do
  for w in $(xdotool search --onlyvisible --pid "$APP" 2>/dev/null | grep -vx "$MAIN"); do
    [[ -n "$(xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null | grep '=')" ]] || continue
    size=$(xwininfo -id "$w" | sed -n 's/.*Width: *\([0-9]*\).*/\1/p;s/.*Height: *\([0-9]*\).*/\1/p' | tr '\n' x)
    [[ "$size" == "626x438x" ]] && { VIEWER=$w; break; }
  done
  [[ -n "$VIEWER" ]] && break
  sleep 0.1
done
[[ -n "$VIEWER" ]] || fail "the message viewer did not appear"
name=$(xprop -id "$VIEWER" _NET_WM_NAME)
[[ "$name" =~ =\ *(\"\")?$ ]] || fail "the empty viewer's caption is: $name"
echo "ok: the message viewer without a message has an empty caption"
close_by_escape "$VIEWER" || fail "Esc did not close the message viewer"

# One launcher per installation. The window goes to the task bar; a second
# start of the folder brings it back, active, and ends by itself.
launchers() { xdotool search --onlyvisible --name "^Quillon Launcher$" 2>/dev/null | wc -l; }
xdotool windowminimize --sync "$MAIN" >/dev/null 2>&1 || true
for _ in $(seq 50); do [[ $(launchers) -eq 0 ]] && break; sleep 0.1; done
[[ $(launchers) -eq 0 ]] || fail "the launcher's window did not go to the task bar"
status=0
(cd "$INSTALL" && exec timeout 20 "$INSTALL/quilo") >"$WORK/second.out" 2>&1 || status=$?
[[ $status -eq 0 ]] || fail "the second start ended with status $status: $(tail -n 3 "$WORK/second.out")"
for _ in $(seq 100); do [[ $(launchers) -eq 1 ]] && break; sleep 0.1; done
[[ $(launchers) -eq 1 ]] || fail "the running window did not come back ($(launchers) windows)"
kill -0 "$APP" 2>/dev/null || fail "the running launcher ended"
for _ in $(seq 50); do [[ "$(xdotool getactivewindow 2>/dev/null)" == "$MAIN" ]] && break; sleep 0.1; done
[[ "$(xdotool getactivewindow 2>/dev/null)" == "$MAIN" ]] || fail "the running window is not the active one"
echo "ok: a second start of the folder brought the running window to the front and ended"

# Another installation folder runs on its own, beside the first.
OTHER_INSTALL="$WORK/qv-other"
cp -r "$INSTALL" "$OTHER_INSTALL"
(cd "$OTHER_INSTALL" && exec "$OTHER_INSTALL/quilo") >"$WORK/other.out" 2>&1 &
OTHER=$!
for _ in $(seq 300); do [[ $(launchers) -eq 2 ]] && break; sleep 0.1; done
[[ $(launchers) -eq 2 ]] || fail "a start of another folder did not show its own window"
kill "$OTHER"; wait "$OTHER" 2>/dev/null || true; OTHER=""
echo "ok: a launcher of another folder runs beside it"

# A killed launcher leaves its lock and socket files; the next start of
# its folder runs all the same.
kill -KILL "$APP"; wait "$APP" 2>/dev/null || true
ls "$XDG_RUNTIME_DIR"/quilo-*.sock >/dev/null 2>&1 || fail "the killed launcher left no socket file, so nothing is checked"
(cd "$INSTALL" && exec "$INSTALL/quilo") >"$WORK/quilo.out" 2>&1 &
APP=$!
await "Quillon Launcher" >/dev/null || fail "the start after a killed launcher did not show its window"
kill -0 "$APP" 2>/dev/null || fail "the start after a killed launcher ended"
echo "ok: a killed launcher does not block the next start of its folder"
