#!/usr/bin/env bash
# Builds the launcher and runs it on a fresh copy of the sample installation
# in build/demo-run/qv, against the sample maker site served over HTTPS on
# 127.0.0.1 (scripts/maker-site.sh; QUILO_MAKER_HOST and QUILO_CA_FILE point
# the launcher at it). The sample site lists a newer build of the launcher
# (its signed installer is made by the build) and a message for every
# installation, so one run shows the whole cycle:
#
#   1. the launcher offers the upgrade; Yes downloads the installer with the
#      progress window, checks its signature and starts it; the launcher
#      closes;
#   2. the installer waits for it to end, installs the new build (keeping
#      quilo.ini, the log and dosbox.conf) and starts it again: the new
#      build shows "Your Quillon Start Program has been Updated";
#   3. the next start offers the maker's message; OK shows it in the viewer.
#
# With a display the launcher simply opens and the user drives it. Without
# one it runs under Xvfb, is driven with keys and clicks as a user would, and
# screenshots are saved in build/demo-run/: the upgrade offer, the download
# window, the change notes after the update, the message offer and the
# message, then the window, a highlighted panel with its hint, the Settings
# menu, the window-size picker, the change history, the About box, Contact Us
# and the past messages; then a window size is chosen in Settings and panel 1,
# "Start Quillon", opens DOSBox with the sample's DOS menu
# (screenshot-dosbox.png); then the sample installer is run by hand into
# build/demo-run/home, the launcher started from its desktop entry
# (screenshot-installed.png) and uninstalled again, keeping the user's files.
# The launcher's log is build/demo-run/qv/quilo.log,
# the installer's build/demo-run/qv/quilo-setup.log; the maker's shared
# folder of the run (the versions copy, the message log, the downloaded
# installer) is build/demo-run/docs/marrowby.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
[[ "${1:-}" == "--fresh" ]] && shift  # every run starts afresh

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quilo

RUN="$ROOT/build/demo-run"
INSTALL="$RUN/qv"
rm -rf "$RUN"
mkdir -p "$INSTALL"
cp -r "$ROOT/demo/." "$INSTALL/"
rm -rf "$INSTALL/site-src"
cp -f "$ROOT/build/release/src/quilo" "$INSTALL/quilo"
# The sample installation trusts the sample site's key (demo/quilo.ini) and
# was last run by this very build, so the first start offers the upgrade.
VERSION=$(sed -n 's/^set(QUILO_VERSION "\(.*\)")/\1/p' CMakeLists.txt)
printf 'lastversion=%s\r\n' "$VERSION" >> "$INSTALL/quilo.ini"
# The sample's older saved message was read a month ago: the viewer orders
# messages by the day of their file.
touch -d '30 days ago' "$INSTALL"/messages/*.rtf

# The sample maker site, for as long as this run lasts; the download is held
# to a pace a person can watch.
bash scripts/maker-site.sh --watch $$ --rate "${DEMO_RATE_KIB:-256}" >/dev/null
set -a; . "$ROOT/build/demo-site/env"; set +a
export QUILO_COMMON_DOCS_DIR="$RUN/docs"
export QUILO_DESKTOP_DIR="$RUN/desktop"
mkdir -p "$QUILO_COMMON_DOCS_DIR" "$QUILO_DESKTOP_DIR"

if [[ -n "${DISPLAY:-}" ]]; then
  exec "$INSTALL/quilo" "$@"
fi

# No display: a virtual one, and pictures of what a user would see.
XVFB=""
cleanup() {
  pkill -f "^$INSTALL/quilo" 2>/dev/null || true
  [[ -n "$XVFB" ]] && kill "$XVFB" 2>/dev/null || true
  kill "${MAKER_SITE_PID:-}" 2>/dev/null || true
}
trap cleanup EXIT
source "$ROOT/scripts/virtual-display.sh"
start_virtual_display "$RUN" || { echo "run-demo: no virtual display could be started" >&2; exit 1; }

say() { echo "run-demo: $*"; }
full() { import -window root "$RUN/$1"; say "saved $RUN/$1"; }
press() {  # press <window> <keys...>
  local w=$1; shift
  xdotool windowfocus "$w" 2>/dev/null || true
  xdotool key --window "$w" "$@" 2>/dev/null || xdotool key "$@"
}
running() { pgrep -f "^$INSTALL/quilo" >/dev/null; }

# 1. The first start offers the upgrade.
"$INSTALL/quilo" "$@" &
await_window "^Quillon Launcher$" >/dev/null || { say "the launcher did not show its window"; exit 1; }
OFFER=$(await_window "^Upgrade Available$" 150) || { say "no upgrade was offered (see $INSTALL/quilo.log)"; exit 1; }
sleep 0.5
full screenshot-upgrade-offer.png
press "$OFFER" Return
if await_window "^Download Progress$" 50 >/dev/null; then
  sleep 1.2
  full screenshot-download.png
fi
# The launcher closes once the installer runs; the installer starts the new build.
for _ in $(seq 300); do [[ -f "$INSTALL/quilo-setup.log" ]] && break; sleep 0.1; done
NOTES=$(await_window "^Your Quillon Start Program has been Updated$" 300) || {
  say "the updated launcher did not show its change notes (see $INSTALL/quilo-setup.log)"; exit 1; }
sleep 0.8
full screenshot-updated.png
press "$NOTES" Escape
sleep 0.5
WIN=$(await_window "^Quillon Launcher$")
press "$WIN" Escape
for _ in $(seq 50); do running || break; sleep 0.1; done
# A box of its start-up checks (the message offer) can come up before the
# Esc and keep the updated launcher open. It is ended: a start of the folder
# while it runs would only bring its window to the front, and the next step
# wants a start of its own.
for pid in $(pgrep -f "^$INSTALL/quilo" || true); do kill "$pid" 2>/dev/null || true; done
for _ in $(seq 50); do running || break; sleep 0.1; done

# 2. The next start offers the maker's message.
"$INSTALL/quilo" "$@" &
APP=$!
WIN=$(await_window "^Quillon Launcher$") || { say "the launcher did not show its window"; exit 1; }
if ASK=$(await_window "^New lottery history update$" 150); then
  sleep 0.5
  full screenshot-message-offer.png
  press "$ASK" Return
  if MSG=$(await_window "^Message " 100); then
    sleep 0.8
    full screenshot-message.png
    press "$MSG" Escape
    sleep 0.5
  fi
fi

# 3. The tour of the window.
eval "$(xdotool getwindowgeometry --shell "$WIN")"
shot() { import -window root -crop 700x520+"$X"+"$Y" +repage "$RUN/$1"; say "saved $RUN/$1"; }
sleep 1
shot screenshot.png
# The pointer on the third panel: it is highlighted and its hint shows.
xdotool mousemove $((X + 450)) $((Y + 21 + 290))
sleep 0.1
xdotool mousemove $((X + 452)) $((Y + 21 + 292))
sleep 1
shot screenshot-hover.png
open_menu() { xdotool mousemove $((X + 8 + 470)) $((Y + 21 + 15)) click 1; sleep 0.7; }
open_menu
import -window root -crop 760x560+"$X"+"$Y" +repage "$RUN/screenshot-menu.png"; say "saved $RUN/screenshot-menu.png"
xdotool key Escape; sleep 0.3
# A Settings command chosen with the keyboard, its window photographed, then Esc.
menu_shot() {  # menu_shot <downs> <file>
  open_menu
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return; sleep 1.2
  full "$2"
  xdotool key Escape; sleep 0.5
}
menu_shot 1 screenshot-windowsize.png
# Settings, "Browse PAST MESSAGES": the viewer opens on the newest saved
# message; its "<" button steps back to the older one, which is photographed
# with both browse buttons usable.
open_menu
for _ in 1 2 3 4 5; do xdotool key Down; done
xdotool key Return
if PAST=$(await_window "^Message " 50); then
  sleep 0.8
  # The "<" button lies at (69, 422) in the viewer.
  past_xy=$(xdotool getwindowgeometry --shell "$PAST" | sed -n 's/^[XY]=//p' | tr '\n' ' ')
  read -r PX PY <<<"$past_xy"
  xdotool mousemove $((PX + 69)) $((PY + 422)) click 1
  # The pointer leaves the button before its hint shows.
  xdotool mousemove $((PX + 300)) $((PY + 200))
  sleep 1
  full screenshot-past-messages.png
  press "$PAST" Escape
  sleep 0.5
else
  say "the message viewer did not open from Settings"
fi
menu_shot 7 screenshot-changes.png
menu_shot 8 screenshot-about.png
xdotool mousemove $((X + 8 + 620)) $((Y + 21 + 15)) click 1; sleep 1
full screenshot-contact.png
xdotool key Escape; sleep 0.5
# Close the launcher with Esc as a user would.
if kill -0 $APP 2>/dev/null; then press "$WIN" Escape; fi
for _ in $(seq 50); do kill -0 $APP 2>/dev/null || break; sleep 0.1; done
kill $APP 2>/dev/null || true
wait $APP 2>/dev/null || true

# 4. "Start Quillon" runs the DOS product in DOSBox: the sample's monitor
#    stand-in starts DOSBox with the installation's dosbox.conf, whose
#    [autoexec] starts the DOS menu QVMENU.BAT. First a window size is
#    chosen in Settings (the smallest height, twelve page steps up: 800x600,
#    Save); DOSBox fits the DOS screen into it. A DOSBox that does not show
#    is reported and the run goes on.
dosbox_step() {
  if ! command -v dosbox >/dev/null 2>&1; then
    say "dosbox is not installed (scripts/setup.sh installs it); no DOSBox picture"
    return 0
  fi
  "$INSTALL/quilo" "$@" &
  APP=$!
  WIN=$(await_window "^Quillon Launcher$") || { say "the launcher did not show its window"; return 0; }
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  sleep 1
  open_menu
  xdotool key Down Return
  local pick size dos pid
  if pick=$(await_window "^Adjust Dosbox Window Size" 50); then
    press "$pick" Home
    for _ in $(seq 12); do xdotool key Next; done
    xdotool key Tab Return
    sleep 0.7
  else
    say "the window-size picker did not show"
  fi
  size=$(sed -n 's/^windowresolution=//p' "$INSTALL/dosbox.conf" | tr -d '\r')
  say "dosbox.conf: windowresolution=$size"
  # Panel 1, "Start Quillon".
  xdotool mousemove $((X + 450)) $((Y + 21 + 155)) click 1
  if await_window "^DOSBox" 150 >/dev/null; then
    sleep 2.5  # DOSBox boots and the menu draws
    # DOSBox makes a new window when it sets the DOS screen's video mode:
    # the one to photograph is the one there now.
    dos=$(await_window "^DOSBox" 20) || true
    if [[ -n "$dos" ]] && eval "$(xdotool getwindowgeometry --shell "$dos" 2>/dev/null)" &&
       [[ "${WINDOW:-}" == "$dos" ]]; then
      import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$RUN/screenshot-dosbox.png"
      say "saved $RUN/screenshot-dosbox.png (the DOSBox window: ${WIDTH}x${HEIGHT} for windowresolution=$size)"
      # X leaves the menu, which closes DOSBox.
      press "$dos" x || true
    else
      say "DOSBox's window went away before its picture was taken"
    fi
    # A DOSBox still there is ended.
    for _ in $(seq 50); do pgrep -f "dosbox -conf $INSTALL/dosbox.conf" >/dev/null || break; sleep 0.1; done
    for pid in $(pgrep -f "dosbox -conf $INSTALL/dosbox.conf" || true); do kill "$pid" 2>/dev/null || true; done
  else
    say "DOSBox did not show within 15 s (see $INSTALL/stand-in.log); going on"
  fi
  eval "$(xdotool getwindowgeometry --shell "$WIN" 2>/dev/null)" || true
  if kill -0 $APP 2>/dev/null; then press "$WIN" Escape; fi
  for _ in $(seq 50); do kill -0 $APP 2>/dev/null || break; sleep 0.1; done
  kill $APP 2>/dev/null || true
  wait $APP 2>/dev/null || true
}
dosbox_step "$@"

# 5. Installed as a user installs it: the sample installer run by hand into
#    a fresh home folder, the launcher started from its desktop entry, then
#    removed again with the same installer. The user's files stay.
install_step() {
  local setup home entry w
  local next
  next=$(sed -n 's/^QUILO_SAMPLE_UPGRADE_VERSION:[A-Z]*=//p' "$ROOT/build/release/CMakeCache.txt")
  setup="$ROOT/build/release/tools/installer/quilo-setup-$next.run"
  [[ -f "$setup" ]] || setup=""
  if [[ -z "$setup" ]] || ! command -v gio >/dev/null 2>&1; then
    say "no sample installer or no gio; the install step is skipped"
    return 0
  fi
  home="$RUN/home"
  mkdir -p "$home"
  entry="$home/.local/share/applications/quillon-quilo.desktop"
  if ! HOME="$home" XDG_DATA_HOME="$home/.local/share" QUILO_DESKTOP_DIR="$home/Desktop" \
       sh "$setup" --desktop-shortcut >"$RUN/install.log" 2>&1; then
    say "the installer failed (see $RUN/install.log)"
    return 0
  fi
  say "installed into $home/qv (desktop entry $entry)"
  HOME="$home" XDG_DATA_HOME="$home/.local/share" gio launch "$entry" >/dev/null 2>&1 &
  if w=$(await_window "^Quillon Launcher$" 150); then
    # A first start shows the change notes; once they are closed the window
    # is photographed as the user then sees it, and closed with Esc.
    if notes=$(await_window "^Your Quillon Start Program has been Updated$" 50); then
      sleep 0.5
      press "$notes" Escape
    fi
    sleep 1.5
    full screenshot-installed.png
    press "$w" Escape
    for _ in $(seq 50); do pgrep -f "^$home/qv/quilo" >/dev/null || break; sleep 0.1; done
  else
    say "the launcher did not start from its desktop entry"
  fi
  pkill -f "^$home/qv/quilo" 2>/dev/null || true
  echo "[quilo]" > "$home/qv/my-notes.txt"
  if HOME="$home" XDG_DATA_HOME="$home/.local/share" QUILO_DESKTOP_DIR="$home/Desktop" \
     sh "$setup" --uninstall >>"$RUN/install.log" 2>&1; then
    [[ -e "$entry" ]] && say "uninstall left the desktop entry behind" || say "uninstalled: the entry is gone"
    ls "$home/qv" 2>/dev/null | sed 's/^/run-demo:   kept /'
  else
    say "the uninstall failed (see $RUN/install.log)"
  fi
}
install_step

say "launcher log: $INSTALL/quilo.log"
say "installer log: $INSTALL/quilo-setup.log"
say "settings: $INSTALL/quilo.ini"
