# Shared by the installer's tests (installer_test.sh: the upgrade the
# launcher starts; install_test.sh: first install and uninstall by hand).
# Sourced by bash after "set -uo pipefail" and TEST_NAME=<name>; makes the temporary folder TMP,
# the stub payload P and the installer RUN made from it, and the helpers.
#
# The tests never touch the real home: HOME, XDG_DATA_HOME (the desktop
# entry and icon), XDG_CONFIG_HOME and QUILO_DESKTOP_DIR (the shortcut)
# point into TMP before any installer runs, and QUILO_PROGRAM_FILES_DIR is
# left to its default (/opt) unless a case sets it.

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
MAKE="$HERE/../../tools/installer/make-installer.sh"
SLEEP=$(command -v sleep)
TMP=$(mktemp -d "${TMPDIR:-/tmp}/installer_test.XXXXXX")
export HOME="$TMP/home"
export XDG_DATA_HOME="$TMP/xdg-data"
export XDG_CONFIG_HOME="$TMP/xdg-config"
export QUILO_DESKTOP_DIR="$TMP/desktop"
unset QUILO_PROGRAM_FILES_DIR
mkdir -p "$HOME"
ENTRY="$XDG_DATA_HOME/applications/quillon-quilo.desktop"
ICON="$XDG_DATA_HOME/icons/hicolor/64x64/apps/quillon-quilo.png"
ICONS_DIR="$XDG_DATA_HOME/icons"
SHORTCUT="$QUILO_DESKTOP_DIR/quillon-quilo.desktop"
PIDS=()
MOUNTS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  for m in "${MOUNTS[@]}"; do umount "$m" 2>/dev/null; done
  rm -rf "$TMP"
}
trap cleanup EXIT

# --- the installer under test -----------------------------------------------

P="$TMP/payload"
mkdir -p "$P/files/tips" "$P/files/manuals" "$P/defaults"
cat >"$P/files/quilo" <<'STUB'
#!/bin/sh
# stub launcher 3.57.0.1: records its working folder, one variable of its
# environment and its argument count.
here=$(dirname "$0")
printf 'cwd=%s\nmark=%s\nargs=%s\n' "$PWD" "${INSTALLER_TEST_MARK:-}" "$#" >"$here/started.part"
mv "$here/started.part" "$here/started.txt"
STUB
chmod 755 "$P/files/quilo"
printf 'Changes of 3.57.0.1\r\n' >"$P/files/QuiloChanges.txt"
printf 'History up to 3.57.0.1\r\n' >"$P/files/quilover.txt"
echo '<html>new tip</html>' >"$P/files/tips/tip0001.htm"
echo 'new manual' >"$P/files/manuals/quilo.pdf"
echo '[sdl]' >"$P/defaults/dosbox.conf"
# The icon at the sizes the build makes (the same picture will do here).
ICON_SIZES="16 32 48 64 128 256"
for size in $ICON_SIZES; do
  mkdir -p "$P/desktop/icons/${size}x$size"
  cp "$HERE/../../resources/images/quilo.png" "$P/desktop/icons/${size}x$size/quillon-quilo.png"
done
RUN="$TMP/quilo-setup-3.57.0.1.run"
if ! bash "$MAKE" "$P" 3.57.0.1 "$RUN" 2>"$TMP/make.err"; then
  cat "$TMP/make.err" >&2
  echo "$TEST_NAME: 0 passed, 1 failed (make-installer.sh failed)"
  exit 1
fi

# --- helpers ------------------------------------------------------------------

FAILS=0      # failures of the running case
fail() { echo "    FAIL: $*"; FAILS=$((FAILS + 1)); }
expect_same() {  # expect_same <file> <expected file>
  cmp -s "$1" "$2" || fail "$1 differs from $2"
}
expect_text() {  # expect_text <file> <text>
  [ -f "$1" ] && [ "$(cat "$1")" = "$2" ] || fail "$1 is not \"$2\""
}
expect_grep() {  # expect_grep <file> <fixed text>
  grep -qF -- "$2" "$1" 2>/dev/null || fail "$1 does not say \"$2\""
}

# A folder laid out like an installation of the older version, with the
# user's files.
make_install() {  # make_install <folder>
  mkdir -p "$1/messages" "$1/tips"
  printf '#!/bin/sh\n# old launcher 3.56.0.4\n' >"$1/quilo"
  chmod 755 "$1/quilo"
  printf 'Changes of 3.56.0.4\r\n' >"$1/QuiloChanges.txt"
  echo '<html>old tip</html>' >"$1/tips/tip0001.htm"
  echo 'old tip kept' >"$1/tips/tip0099.htm"
  printf '[quilo]\nwindow=2\n' >"$1/quilo.ini"
  echo 'log of the user' >"$1/quilo.log"
  printf '[sdl]\nwindowresolution=1024x768\n' >"$1/dosbox.conf"
  echo '{\rtf1 message}' >"$1/messages/x.rtf"
  echo 'something of the user' >"$1/notes of mine.txt"
}

# Checksums of every file but the installer's log, to prove a folder unchanged.
snapshot() {  # snapshot <folder>
  (cd "$1" && find . -path ./quilo-setup.log -prune -o -print0 | LC_ALL=C sort -z |
     xargs -0 -I{} sh -c 'if [ -f "$1" ]; then sha256sum "$1"; else echo "$1"; fi' _ {})
}

# The payload's program files are in the folder, the launcher runnable.
expect_payload_files() {  # expect_payload_files <folder>
  expect_same "$1/quilo" "$P/files/quilo"
  [ -x "$1/quilo" ] || fail "$1/quilo is not executable"
  expect_same "$1/QuiloChanges.txt" "$P/files/QuiloChanges.txt"
  expect_same "$1/quilover.txt" "$P/files/quilover.txt"
  expect_same "$1/tips/tip0001.htm" "$P/files/tips/tip0001.htm"
  expect_same "$1/manuals/quilo.pdf" "$P/files/manuals/quilo.pdf"
}

expect_upgraded() {  # expect_upgraded <folder>: program files new, user files kept
  expect_payload_files "$1"
  expect_text "$1/tips/tip0099.htm" 'old tip kept'
  expect_text "$1/quilo.ini" "$(printf '[quilo]\nwindow=2')"
  expect_text "$1/quilo.log" 'log of the user'
  expect_text "$1/messages/x.rtf" '{\rtf1 message}'
  expect_text "$1/notes of mine.txt" 'something of the user'
  expect_grep "$1/quilo-setup.log" 'quilo-setup 3.57.0.1: done'
  if ls -d "$1"/.quilo-setup.* >/dev/null 2>&1; then fail "a temporary folder is left in $1"; fi
}

# Starts a stand-in for the running launcher: the sleep program as
# <folder>/quilo, for <seconds>. Its pid goes to LAUNCHER.
start_running_launcher() {  # start_running_launcher <folder> <seconds>
  cp "$SLEEP" "$1/quilo"
  "$1/quilo" "$2" &
  LAUNCHER=$!
  PIDS+=("$LAUNCHER")
}

# Waits up to 5 s for a file to exist and to hold a text.
wait_for_text() {  # wait_for_text <file> <fixed text>
  for _ in $(seq 50); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# No desktop files and no manifest: what an upgrade of an installation set
# up without this installer leaves outside the program files.
expect_no_desktop_files() {  # expect_no_desktop_files <folder>
  [ ! -e "$1/.quilo-install-manifest" ] || fail "$1 has a manifest"
  [ ! -e "$ENTRY" ] || fail "a desktop entry was written"
  [ ! -e "$ICON" ] || fail "an icon was written"
  [ ! -e "$SHORTCUT" ] || fail "a desktop shortcut was written"
}

# run_cases <case function...>: runs each case, one line per case, and the
# closing line "<TEST_NAME>: <n> passed, <m> failed"; fails when one failed.
run_cases() {
  local passed=0 failed=0 c start took name
  for c in "$@"; do
    FAILS=0
    start=$EPOCHREALTIME
    "$c"
    took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
    name=${c#case_}
    if [ $FAILS -eq 0 ]; then
      passed=$((passed + 1)); echo "ok   $name (${took} s)"
    else
      failed=$((failed + 1)); echo "FAIL $name"
    fi
  done
  echo "$TEST_NAME: $passed passed, $failed failed"
  [ $failed -eq 0 ]
}
