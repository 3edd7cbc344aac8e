# A virtual X display for the scripts, benchmarks and desktop tests that
# drive the real launcher without a screen. Sourced, not run; it defines:
#
#   start_virtual_display <folder> [<width>x<height>]
#     Starts Xvfb on a display it picks itself (it writes the number into
#     <folder>/display once it listens), of that size (1280x800 by default),
#     exports DISPLAY and keeps the server's pid in XVFB. A server that does
#     not answer within five seconds is replaced, up to three tries; returns
#     1 when none answered. A display started before is stopped first.
#     -noreset: the server stays as it is when its last client leaves (the
#     probe below, a window manager restarting), so a launcher never
#     connects into a reset.
#   stop_virtual_display
#     Ends the server started last, if any.
#   await_window <title pattern> [tenths of a second, 100 by default]
#     Prints the id of the first visible window whose name matches, once
#     there is one; returns 1 when none came in that time.

XVFB="${XVFB:-}"

stop_virtual_display() {
  [[ -n "${XVFB:-}" ]] || return 0
  kill "$XVFB" 2>/dev/null || true
  wait "$XVFB" 2>/dev/null || true
  XVFB=""
}

start_virtual_display() {
  local folder=$1 size=${2:-1280x800} fd _try _
  stop_virtual_display
  for _try in 1 2 3; do
    rm -f "$folder/display"
    exec {fd}>"$folder/display"
    Xvfb -displayfd "$fd" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
    XVFB=$!
    exec {fd}>&-
    for _ in $(seq 100); do [[ -s "$folder/display" ]] && break; sleep 0.05; done
    if [[ -s "$folder/display" ]]; then
      export DISPLAY=":$(head -n 1 "$folder/display")"
      for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
      done
    fi
    stop_virtual_display
  done
  return 1
}

await_window() {
  local w="" _
  for _ in $(seq "${2:-100}"); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [[ -n "$w" ]] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
