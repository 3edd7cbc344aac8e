#!/usr/bin/env bash
# Tests of the installer run by hand (tools/installer): a first install into
# a new folder (the default ~/qv) or an existing Quillon folder, the desktop
# entry (checked by desktop-file-validate and started with GLib's
# "gio launch", as a desktop starts it), the icon and the shortcut, and
# --uninstall; bad input: a folder with blanks and non-ASCII letters, the
# program-files folder, no write access, two installers at once, a cut-short
# installer, a file as folder, a full disk (a small tmpfs, when this runs as
# root). The installer is made from the stub payload of common.sh, whose
# "quilo" records how it was started.
#
#   bash tests/installer/install_test.sh
#
# Prints one line per case and closes with
# "install_test: <n> passed, <m> failed"; the exit status is 1 when a case
# failed.
set -uo pipefail

TEST_NAME=install_test
. "$(dirname "$0")/common.sh"

MANIFEST=.quilo-install-manifest

# --- helpers ------------------------------------------------------------------

# A Quillon folder as the DOS product leaves it, without the launcher: the
# user's settings, log, messages, DOS program and own files.
make_quillon_folder() {  # make_quillon_folder <folder>
  mkdir -p "$1/messages" "$1/tips"
  printf '@echo off\r\necho menu\r\n' >"$1/QVMENU.BAT"
  printf '[quilo]\nwindow=2\n' >"$1/quilo.ini"
  echo 'log of the user' >"$1/quilo.log"
  printf '[sdl]\nwindowresolution=1024x768\n' >"$1/dosbox.conf"
  echo '{\rtf1 message}' >"$1/messages/x.rtf"
  echo 'old tip kept' >"$1/tips/tip0099.htm"
  echo 'something of the user' >"$1/notes of mine.txt"
}

# Checksums of the files of make_quillon_folder, to prove them unchanged.
user_files() {  # user_files <folder>
  (cd "$1" && sha256sum QVMENU.BAT quilo.ini quilo.log dosbox.conf messages/x.rtf \
     tips/tip0099.htm "notes of mine.txt" 2>&1)
}

expect_program_files() {  # expect_program_files <folder>
  expect_payload_files "$1"
  if ls -d "$1"/.quilo-setup.* >/dev/null 2>&1; then fail "a temporary folder is left in $1"; fi
}

# The desktop entry: valid, naming the folder, with the icon beside it.
expect_entry_for() {  # expect_entry_for <folder>
  [ -f "$ENTRY" ] || { fail "no desktop entry $ENTRY"; return; }
  desktop-file-validate "$ENTRY" >"$TMP/validate.out" 2>&1 ||
    fail "desktop-file-validate: $(cat "$TMP/validate.out")"
  [ ! -s "$TMP/validate.out" ] || fail "desktop-file-validate says: $(cat "$TMP/validate.out")"
  expect_grep "$ENTRY" 'Icon=quillon-quilo'
  expect_grep "$ENTRY" 'StartupWMClass=quilo'
  expect_grep "$ENTRY" 'StartupNotify=true'
  expect_grep "$ENTRY" 'Name=Quillon Start Program'
  local size
  for size in $ICON_SIZES; do
    expect_same "$ICONS_DIR/hicolor/${size}x$size/apps/quillon-quilo.png" \
      "$P/desktop/icons/${size}x$size/quillon-quilo.png"
  done
  expect_grep "$1/$MANIFEST" "$ENTRY"
}

# Starts the desktop entry as a GLib desktop does; the stub launcher writes
# started.txt with its working folder and argument count.
expect_entry_starts() {  # expect_entry_starts <folder>
  rm -f "$1/started.txt"
  gio launch "$ENTRY" >"$TMP/launch.out" 2>&1 || { fail "gio launch: $(cat "$TMP/launch.out")"; return; }
  if wait_for_text "$1/started.txt" 'args='; then
    expect_grep "$1/started.txt" "cwd=$1"
    expect_grep "$1/started.txt" 'args=0'
  else
    fail "the desktop entry did not start $1/quilo"
  fi
  rm -f "$1/started.txt"
}

# Nothing of the installer left outside the folder, no new folder left.
expect_nothing_installed() {  # expect_nothing_installed <folder that must not exist>
  [ ! -e "$1" ] || fail "$1 was left behind"
  [ ! -e "$ENTRY" ] || fail "the desktop entry was left behind"
  local size
  for size in $ICON_SIZES; do
    [ ! -e "$ICONS_DIR/hicolor/${size}x$size/apps/quillon-quilo.png" ] || fail "the ${size}x$size icon was left behind"
  done
  [ ! -e "$SHORTCUT" ] || fail "the shortcut was left behind"
}

# --- cases --------------------------------------------------------------------

case_first_install_into_home_qv() {
  local d="$HOME/qv" rc
  # Started by hand without arguments, from another folder.
  (cd "$TMP" && sh "$RUN" >"$TMP/first.out" 2>"$TMP/first.err")
  rc=$?
  [ $rc -eq 0 ] || fail "exit $rc: $(cat "$TMP/first.err")"
  expect_program_files "$d"
  expect_same "$d/dosbox.conf" "$P/defaults/dosbox.conf"
  expect_entry_for "$d"
  expect_grep "$ENTRY" "Exec=\"$d/quilo\""
  [ ! -e "$SHORTCUT" ] || fail "a shortcut was made without --desktop-shortcut"
  # A first install does not start the launcher; the desktop entry does.
  [ ! -e "$d/started.txt" ] || fail "the installer started the launcher"
  expect_grep "$TMP/first.out" "installed in $d"
  expect_grep "$TMP/first.out" '--uninstall'
  expect_grep "$d/quilo-setup.log" "install of 3.57.0.1 into $d"
  expect_entry_starts "$d"
  # Uninstall: the folder it made goes, with everything it put there.
  sh "$RUN" --uninstall >"$TMP/first.out" 2>&1 || fail "uninstall: exit $?: $(cat "$TMP/first.out")"
  expect_grep "$TMP/first.out" "removed the folder $d"
  expect_nothing_installed "$d"
  [ -d "$XDG_DATA_HOME/applications" ] || fail "the applications folder itself was removed"
  # The icon theme's folders it made went with the icons.
  [ ! -e "$ICONS_DIR" ] || fail "icon folders were left: $(find "$ICONS_DIR")"
}

# Icon theme folders that were there before the install stay, with what
# other programs put there; those the install made go when it is removed,
# and a manifest line naming another folder removes nothing.
case_icon_folders_of_others_stay() {
  local d="$TMP/icons/qv" other="$ICONS_DIR/hicolor/48x48/apps/other-program.png" rc
  mkdir -p "$(dirname "$other")" "$ICONS_DIR/hicolor/32x32/apps" "$TMP/icons/empty"
  echo 'icon of another program' >"$other"
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d" >"$TMP/icons.out" 2>&1
  rc=$?
  [ $rc -eq 0 ] || fail "install: exit $rc: $(cat "$TMP/icons.out")"
  expect_entry_for "$d"
  expect_grep "$d/$MANIFEST" "iconfolder	-	$ICONS_DIR/hicolor/16x16"
  if grep -q "iconfolder	-	$ICONS_DIR/hicolor/48x48" "$d/$MANIFEST"; then
    fail "a folder that was there is recorded as made by the install"
  fi
  printf 'iconfolder\t-\t%s\n' "$TMP/icons/empty" >>"$d/$MANIFEST"
  "$RUN" --uninstall "/dir=$d" >"$TMP/icons.out" 2>&1 || fail "uninstall: exit $?: $(cat "$TMP/icons.out")"
  expect_nothing_installed "$d"
  expect_text "$other" 'icon of another program'
  [ -d "$ICONS_DIR/hicolor/32x32/apps" ] || fail "the 32x32 folder that was there was removed"
  for size in 16 64 128 256; do
    [ ! -e "$ICONS_DIR/hicolor/${size}x$size" ] || fail "the ${size}x$size folder the install made was left"
  done
  [ -d "$TMP/icons/empty" ] || fail "a folder named by a planted manifest line was removed"
  rm -rf "$ICONS_DIR"
}

case_existing_folder_keeps_user_files_and_uninstall() {
  local d="$TMP/existing/qv" before rc
  make_quillon_folder "$d"
  before=$(user_files "$d")
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=\"$d/\"" --desktop-shortcut >"$TMP/existing.out" 2>&1
  rc=$?
  [ $rc -eq 0 ] || fail "exit $rc: $(cat "$TMP/existing.out")"
  expect_program_files "$d"
  [ "$(user_files "$d")" = "$before" ] || fail "a user file changed"
  expect_grep "$d/quilo-setup.log" 'kept dosbox.conf (already there)'
  # The user's dosbox.conf is not the installer's to remove.
  if grep -q 'dosbox.conf' "$d/$MANIFEST"; then fail "the user's dosbox.conf is in the manifest"; fi
  expect_entry_for "$d"
  # The shortcut: the same entry, runnable from the desktop folder.
  [ -x "$SHORTCUT" ] || fail "no runnable shortcut $SHORTCUT"
  expect_same "$SHORTCUT" "$ENTRY"
  expect_grep "$d/$MANIFEST" "$SHORTCUT"
  # The launcher's own upgrade of this installation keeps the manifest
  # up to date and the desktop files in place.
  echo 'old' >"$d/QuiloChanges.txt"
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d/" >"$TMP/existing.out" 2>&1 || fail "upgrade: exit $?"
  expect_grep "$d/quilo-setup.log" "upgrade of $d to 3.57.0.1"
  expect_grep "$d/$MANIFEST" "$(sha256sum <"$d/QuiloChanges.txt" | cut -d ' ' -f 1)	QuiloChanges.txt"
  [ -f "$SHORTCUT" ] || fail "the upgrade lost the shortcut"
  # The user writes settings and a message after the install.
  echo 'lastversion=3.57.0.1' >>"$d/quilo.ini"
  echo '{\rtf1 new}' >"$d/messages/y.rtf"
  before=$(user_files "$d"; sha256sum <"$d/messages/y.rtf")
  QUILO_SETUP_NO_START=1 "$RUN" --uninstall "/dir=$d" >"$TMP/existing.out" 2>&1
  rc=$?
  [ $rc -eq 0 ] || fail "uninstall: exit $rc: $(cat "$TMP/existing.out")"
  [ "$(user_files "$d"; sha256sum <"$d/messages/y.rtf")" = "$before" ] || fail "uninstall changed a user file"
  local f
  for f in quilo QuiloChanges.txt quilover.txt tips/tip0001.htm manuals/quilo.pdf manuals "$MANIFEST"; do
    [ ! -e "$d/$f" ] || fail "uninstall left $f"
  done
  [ -d "$d/tips" ] || fail "uninstall removed tips/, which holds a file of the user"
  [ ! -e "$ENTRY" ] || fail "uninstall left the desktop entry"
  [ ! -e "$ICON" ] || fail "uninstall left the icon"
  [ ! -e "$SHORTCUT" ] || fail "uninstall left the shortcut"
  expect_grep "$TMP/existing.out" "kept your files in $d"
  # Nothing more to remove: a second uninstall says so.
  "$RUN" --uninstall "/dir=$d" >"$TMP/existing.out" 2>&1
  rc=$?
  [ $rc -eq 9 ] || fail "second uninstall: exit $rc, 9 expected"
  expect_grep "$TMP/existing.out" 'holds no installation made by this installer'
}

case_uninstall_keeps_changed_dosbox_conf() {
  local d="$TMP/changed/qv" rc
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d" >/dev/null 2>&1 || fail "install: exit $?"
  expect_same "$d/dosbox.conf" "$P/defaults/dosbox.conf"
  # The launcher writes the window size chosen in Settings into it.
  printf '[sdl]\nwindowresolution=1280x960\n' >"$d/dosbox.conf"
  printf '[quilo]\n' >"$d/quilo.ini"
  echo 'log' >"$d/quilo.log"
  "$RUN" --uninstall "/dir=$d" >"$TMP/changed.out" 2>&1
  rc=$?
  [ $rc -eq 0 ] || fail "uninstall: exit $rc: $(cat "$TMP/changed.out")"
  expect_text "$d/dosbox.conf" "$(printf '[sdl]\nwindowresolution=1280x960')"
  expect_text "$d/quilo.ini" '[quilo]'
  expect_text "$d/quilo.log" 'log'
  expect_grep "$TMP/changed.out" 'kept, as changed since installed: dosbox.conf'
  [ ! -e "$d/quilo" ] || fail "the launcher was left"
  # An unchanged default goes with the rest.
  local e="$TMP/unchanged/qv"
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$e" >/dev/null 2>&1 || fail "install: exit $?"
  "$RUN" --uninstall "/dir=$e" >/dev/null 2>&1 || fail "uninstall: exit $?"
  [ ! -e "$e" ] || fail "the folder made by the install was left: $(ls -A "$e")"
}

case_folder_with_blanks_and_non_ascii() {
  # Blanks, letters beyond ASCII, and the characters that the Exec key
  # quotes or escapes.
  local d="$TMP/Prögramme für Jörg/Quillon \$qv \"1\" 50% a\\b \`x\` it's" rc
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d" --desktop-shortcut >"$TMP/names.out" 2>&1
  rc=$?
  [ $rc -eq 0 ] || fail "exit $rc: $(cat "$TMP/names.out")"
  expect_program_files "$d"
  expect_entry_for "$d"
  expect_entry_starts "$d"
  desktop-file-validate "$SHORTCUT" || fail "the shortcut is not valid"
  "$RUN" --uninstall "/dir=$d/" >"$TMP/names.out" 2>&1 || fail "uninstall: exit $?: $(cat "$TMP/names.out")"
  expect_nothing_installed "$d"
  [ -d "$TMP/Prögramme für Jörg" ] || fail "the folder above the installation was removed"
}

case_refuses_program_files_folder() {
  local pf="$TMP/pf" rc d
  mkdir -p "$pf" "$TMP/links"
  ln -s "$pf" "$TMP/links/to-pf"
  # The folder itself, below it, below it through a link, and named in
  # other letter case (the launcher compares folders ignoring case).
  for d in "$pf/qv" "$pf" "$TMP/links/to-pf/Quillon/qv" "$TMP/PF/qv"; do
    QUILO_PROGRAM_FILES_DIR="$pf/" "$RUN" "/dir=$d" >"$TMP/pf.out" 2>&1
    rc=$?
    [ $rc -eq 3 ] || fail "$d: exit $rc, 3 expected"
    expect_grep "$TMP/pf.out" 'is in the program-files folder'
  done
  [ -z "$(ls -A "$pf")" ] || fail "something was made in $pf"
  [ ! -e "$TMP/PF" ] || fail "$TMP/PF was made"
  # Whole path components: a folder whose name only starts the same is fine.
  QUILO_PROGRAM_FILES_DIR="$pf" QUILO_SETUP_NO_START=1 "$RUN" "/dir=$TMP/pfx/qv" >"$TMP/pf.out" 2>&1 ||
    fail "$TMP/pfx/qv: exit $?: $(cat "$TMP/pf.out")"
  "$RUN" --uninstall "/dir=$TMP/pfx/qv" >/dev/null 2>&1 || fail "uninstall: exit $?"
  # The default program-files folder is /opt; nothing is made there.
  d=/opt/quilo-install-test-$$
  "$RUN" "/dir=$d" >"$TMP/pf.out" 2>&1
  rc=$?
  [ $rc -eq 3 ] || fail "$d: exit $rc, 3 expected"
  expect_grep "$TMP/pf.out" 'program-files folder /opt'
  expect_nothing_installed "$d"
}

case_no_write_access() {
  local parent="$TMP/locked" d rc
  mkdir -p "$parent"
  d="$parent/qv"
  # Root writes everywhere: the installer then runs as nobody, who needs to
  # reach the installer and the folders.
  local as=()
  if [ "$(id -u)" -eq 0 ]; then
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chmod 755 "$TMP"
  fi
  chmod 555 "$parent"
  "${as[@]}" env HOME="$parent" "$RUN" "/dir=$d" >"$TMP/locked.out" 2>&1
  rc=$?
  chmod 755 "$parent"
  [ $rc -eq 3 ] || fail "exit $rc, 3 expected: $(cat "$TMP/locked.out")"
  expect_grep "$TMP/locked.out" "\"$parent\" cannot be written"
  expect_nothing_installed "$d"
  # The program files fit but the desktop entry cannot be written: the new
  # folder and the icon written before it go again.
  mkdir -p "$TMP/ro-data"
  : >"$TMP/ro-data/applications"   # a file where the folder of entries belongs
  XDG_DATA_HOME="$TMP/ro-data" "$RUN" "/dir=$d" >"$TMP/locked.out" 2>&1
  rc=$?
  [ $rc -eq 7 ] || fail "entry not writable: exit $rc, 7 expected: $(cat "$TMP/locked.out")"
  expect_grep "$TMP/locked.out" 'cannot write'
  expect_grep "$TMP/locked.out" "removed the new folder \"$d\""
  [ ! -e "$d" ] || fail "the half-done folder was left: $(ls -A "$d")"
  [ ! -e "$TMP/ro-data/icons/hicolor/64x64/apps/quillon-quilo.png" ] || fail "the icon was left"
}

case_two_installers_at_once() {
  local d="$TMP/two/qv" rc
  make_quillon_folder "$d"
  # The first installer (making the desktop files with --install although a
  # launcher runs there) waits for the running launcher, holding the folder.
  start_running_launcher "$d" 2
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d" --install >"$TMP/two-a.out" 2>&1 &
  local first=$!
  wait_for_text "$d/quilo-setup.log" 'waiting up to' || fail "the first installer did not start waiting"
  # A second first install and an uninstall refuse, and change nothing.
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d/" --desktop-shortcut >"$TMP/two-b.out" 2>&1
  rc=$?
  [ $rc -eq 5 ] || fail "second installer: exit $rc, 5 expected"
  expect_grep "$TMP/two-b.out" 'another installer is working on'
  "$RUN" --uninstall "/dir=$d/" >"$TMP/two-b.out" 2>&1
  rc=$?
  [ $rc -eq 5 ] || fail "uninstall meanwhile: exit $rc, 5 expected"
  cmp -s "$d/quilo" "$SLEEP" || fail "the second installer replaced files"
  [ ! -e "$SHORTCUT" ] || fail "the second installer made a shortcut"
  wait "$first"
  rc=$?
  [ $rc -eq 0 ] || fail "first installer: exit $rc: $(cat "$TMP/two-a.out")"
  expect_program_files "$d"
  expect_entry_for "$d"
  # An uninstall while the launcher runs refuses at once.
  start_running_launcher "$d" 5
  "$RUN" --uninstall "/dir=$d" >"$TMP/two-b.out" 2>&1
  rc=$?
  kill "$LAUNCHER" 2>/dev/null
  wait "$LAUNCHER" 2>/dev/null
  [ $rc -eq 6 ] || fail "uninstall with the launcher running: exit $rc, 6 expected"
  expect_grep "$TMP/two-b.out" 'close it and start the uninstall again'
  [ -f "$d/$MANIFEST" ] || fail "the refused uninstall removed the manifest"
  [ -f "$ENTRY" ] || fail "the refused uninstall removed the entry"
  "$RUN" --uninstall "/dir=$d" >/dev/null 2>&1 || fail "uninstall: exit $?"
  [ ! -e "$ENTRY" ] || fail "uninstall left the desktop entry"
}

case_cut_short_installer() {
  local d="$TMP/cut/qv" e="$TMP/cut-existing/qv" rc before
  mkdir -p "$TMP/cut"
  cp "$RUN" "$TMP/cut.run"
  truncate -s -100 "$TMP/cut.run"
  sh "$TMP/cut.run" "/dir=$d" --desktop-shortcut >"$TMP/cut.out" 2>&1
  rc=$?
  [ $rc -eq 4 ] || fail "new folder: exit $rc, 4 expected"
  expect_grep "$TMP/cut.out" 'the installer file is cut short'
  expect_nothing_installed "$d"
  [ -d "$TMP/cut" ] || fail "the existing parent folder was removed"
  make_quillon_folder "$e"
  before=$(snapshot "$e")
  sh "$TMP/cut.run" "/dir=$e" >"$TMP/cut.out" 2>&1
  rc=$?
  [ $rc -eq 4 ] || fail "existing folder: exit $rc, 4 expected"
  [ "$(snapshot "$e")" = "$before" ] || fail "the existing folder changed"
  expect_grep "$e/quilo-setup.log" 'failed: the installer file is cut short'
  [ ! -e "$ENTRY" ] || fail "a desktop entry was written"
}

case_file_as_folder() {
  local f="$TMP/a file" rc
  echo 'mine' >"$f"
  local action
  for action in --install --uninstall; do
    "$RUN" "$action" "/dir=$f" >"$TMP/file.out" 2>&1
    rc=$?
    [ $rc -eq 3 ] || fail "$action: exit $rc, 3 expected"
    expect_grep "$TMP/file.out" "\"$f\" is not a folder"
  done
  expect_text "$f" 'mine'
  [ ! -e "$ENTRY" ] || fail "a desktop entry was written"
  # Unknown options and uninstall options are usage errors.
  "$RUN" --uninstall --desktop-shortcut >"$TMP/file.out" 2>&1
  [ $? -eq 2 ] || fail "--uninstall --desktop-shortcut: exit 2 expected"
  "$RUN" --help >"$TMP/file.out" 2>&1 || fail "--help: exit $?"
  expect_grep "$TMP/file.out" '--uninstall [--purge [--yes]] [/dir=<folder>]'
  # --yes answers --purge's question and goes only with it.
  "$RUN" --uninstall --yes >"$TMP/file.out" 2>&1
  [ $? -eq 2 ] || fail "--uninstall --yes: exit 2 expected"
  expect_grep "$TMP/file.out" 'it goes only with --purge'
}

case_full_disk() {
  local m="$TMP/small" d rc before
  mkdir -p "$m"
  if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o size=48k tmpfs "$m" 2>/dev/null; then
    echo "    skipped: a small tmpfs cannot be mounted here (needs root)"
    return 0
  fi
  MOUNTS+=("$m")
  d="$m/qv"
  "$RUN" "/dir=$d" >"$TMP/full.out" 2>&1
  rc=$?
  [ $rc -eq 8 ] || fail "new folder: exit $rc, 8 expected: $(cat "$TMP/full.out")"
  expect_grep "$TMP/full.out" 'not enough free space'
  expect_nothing_installed "$d"
  # An existing installation on the full disk stays as it was.
  make_install "$d"
  before=$(snapshot "$d")
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d" >"$TMP/full.out" 2>&1
  rc=$?
  [ $rc -eq 8 ] || fail "existing folder: exit $rc, 8 expected"
  [ "$(snapshot "$d")" = "$before" ] || fail "the folder changed"
  umount "$m" && MOUNTS=()
}

# --- what the uninstall keeps, and --purge -----------------------------------

# The start program's files in the maker's shared folder (the versions copy,
# the message log, a downloaded installer) and, with "other", a folder and a
# file of another program of the maker's, which --purge leaves alone.
make_shared_folder() {  # make_shared_folder <folder> <other|none>
  mkdir -p "$1"
  echo 'versions copy' >"$1/mbvers.dat"
  printf '[messagelog]\nhist2612=1\n' >"$1/MBCommon.ini"
  echo 'downloaded installer' >"$1/quilo-setup-3.57.0.1.run"
  if [ "$2" = other ]; then
    mkdir -p "$1/wvale"
    echo 'data of another program' >"$1/wvale/data.dat"
    echo 'file of another program' >"$1/other.dat"
  fi
}

# Without --purge the uninstall lists what it kept, in the folder and in the
# shared folder, with the command that removes it, and removes none of it.
case_uninstall_lists_what_it_keeps() {
  local d="$TMP/keeps/qv" docs="$TMP/keeps/docs" rc
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d" >/dev/null 2>&1 || fail "install: exit $?"
  mkdir -p "$d/messages"
  echo '{\rtf1 m}' >"$d/messages/hist2612.rtf"
  echo '[quilo]' >"$d/quilo.ini"
  make_shared_folder "$docs/marrowby" none
  QUILO_COMMON_DOCS_DIR=$docs "$RUN" --uninstall "/dir=$d" >"$TMP/keeps.out" 2>&1
  rc=$?
  [ $rc -eq 0 ] || fail "uninstall: exit $rc: $(cat "$TMP/keeps.out")"
  expect_grep "$TMP/keeps.out" "kept your files in $d:"
  expect_grep "$TMP/keeps.out" "    $d/quilo.ini"
  expect_grep "$TMP/keeps.out" "    $d/messages/ (1 file)"
  expect_grep "$TMP/keeps.out" "kept the maker's shared folder $docs/marrowby"
  expect_grep "$TMP/keeps.out" "    $docs/marrowby/quilo-setup-3.57.0.1.run"
  expect_grep "$TMP/keeps.out" "--uninstall --purge /dir=$d"
  expect_text "$d/quilo.ini" '[quilo]'
  expect_text "$docs/marrowby/mbvers.dat" 'versions copy'
  [ ! -e "$d/quilo" ] || fail "the program was left"
  # Without a shared folder nothing is said of it; the data home's is used
  # when QUILO_COMMON_DOCS_DIR is not set.
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d" >/dev/null 2>&1 || fail "install again: exit $?"
  "$RUN" --uninstall "/dir=$d" >"$TMP/keeps.out" 2>&1 || fail "second uninstall: exit $?"
  if grep -q "shared folder" "$TMP/keeps.out"; then fail "a missing shared folder was listed"; fi
}

# run_purge <how> <folder> <docs folder> <out file>: --uninstall --purge as
# the row says: "yes" with --yes and no terminal, "tty-y" / "tty-n" on a
# terminal (script(1)) answering y / n, "notty" without both.
run_purge() {
  local how=$1 d=$2 docs=$3 out=$4
  case "$how" in
    yes) QUILO_COMMON_DOCS_DIR=$docs "$RUN" --uninstall --purge --yes "/dir=$d" </dev/null >"$out" 2>&1 ;;
    notty) QUILO_COMMON_DOCS_DIR=$docs "$RUN" --uninstall --purge "/dir=$d" </dev/null >"$out" 2>&1 ;;
    tty-y | tty-n)
      printf '%s\n' "${how#tty-}" |
        QUILO_COMMON_DOCS_DIR=$docs script -qec "sh '$RUN' --purge '/dir=$d'" /dev/null >"$out" 2>&1 ;;
  esac
}

# --purge, a table: the folder the install made or one that was there
# before (the DOS product's), how it is run, the shared folder with or
# without another program's files, the exit code expected and whether the
# user's files go. Each row plants a link that leads outside in the
# installation folder: the link goes, never what it leads to.
case_purge_table() {
  local rows=(
    # name      folder   how    shared  exit removes
    "made-yes   made     yes    other   0    yes"
    "made-tty-y made     tty-y  none    0    yes"
    "made-tty-n made     tty-n  none    0    no"
    "made-notty made     notty  other   10   nothing"
    "old-yes    existing yes    none    0    yes"
    "old-tty-y  existing tty-y  other   0    yes"
  )
  local row name kind how shared code removes d docs out rc before shared_before
  mkdir -p "$TMP/purge/outside"
  echo 'outside the installation' >"$TMP/purge/outside/keep.txt"
  for row in "${rows[@]}"; do
    read -r name kind how shared code removes <<<"$row"
    d="$TMP/purge/$name/qv"
    docs="$TMP/purge/$name/docs"
    out="$TMP/purge/$name.out"
    [ "$kind" = existing ] && make_quillon_folder "$d"
    QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d" >/dev/null 2>&1 || fail "$name: install: exit $?"
    mkdir -p "$d/messages"
    echo '{\rtf1 new}' >"$d/messages/hist2612.rtf"
    printf '[quilo]\nlastversion=3.57.0.1\n' >"$d/quilo.ini"
    echo 'log' >"$d/quilo.log"
    echo 'mine' >"$d/my notes.txt"
    ln -s "$TMP/purge/outside" "$d/link-out"
    make_shared_folder "$docs/marrowby" "$shared"
    before=$(snapshot "$d")
    shared_before=$(snapshot "$docs")
    run_purge "$how" "$d" "$docs" "$out"
    rc=$?
    [ $rc -eq "$code" ] || fail "$name: exit $rc, $code expected: $(cat "$out")"
    expect_text "$TMP/purge/outside/keep.txt" 'outside the installation'
    case "$removes" in
      nothing)
        expect_grep "$out" 'there is no terminal to ask on; nothing was removed'
        [ "$(snapshot "$d")" = "$before" ] || fail "$name: the folder changed"
        [ "$(snapshot "$docs")" = "$shared_before" ] || fail "$name: the shared folder changed"
        [ -f "$ENTRY" ] || fail "$name: the desktop entry was removed"
        "$RUN" --uninstall "/dir=$d" >/dev/null 2>&1 || fail "$name: plain uninstall: exit $?"
        continue ;;
    esac
    # The list comes first, with the paths of what goes.
    expect_grep "$out" '--purge removes these files of yours for good:'
    expect_grep "$out" "    $d/quilo.ini"
    # The folder that was there before holds the user's older message too.
    if [ "$kind" = made ]; then
      expect_grep "$out" "    $d/messages/ (1 file)"
    else
      expect_grep "$out" "    $d/messages/ (2 files)"
    fi
    expect_grep "$out" "    $docs/marrowby/mbvers.dat"
    [ ! -e "$d/quilo" ] || fail "$name: the program was left"
    [ ! -e "$ENTRY" ] || fail "$name: the desktop entry was left"
    if [ "$removes" = no ]; then
      expect_grep "$out" 'remove them? [y/N]'
      expect_grep "$out" 'nothing more was removed'
      expect_text "$d/quilo.ini" "$(printf '[quilo]\nlastversion=3.57.0.1')"
      expect_text "$d/messages/hist2612.rtf" '{\rtf1 new}'
      [ "$(snapshot "$docs")" = "$shared_before" ] || fail "$name: the shared folder changed"
      expect_grep "$out" "kept your files in $d:"
      continue
    fi
    case "$how" in tty-*) expect_grep "$out" 'remove them? [y/N]' ;; esac
    for f in quilo.ini quilo.log messages quilo-setup.log; do
      { [ ! -e "$d/$f" ] && [ ! -L "$d/$f" ]; } || fail "$name: --purge left $f"
    done
    for f in mbvers.dat MBCommon.ini quilo-setup-3.57.0.1.run; do
      [ ! -e "$docs/marrowby/$f" ] || fail "$name: --purge left $f in the shared folder"
    done
    if [ "$kind" = made ]; then
      { [ ! -e "$d" ] && [ ! -L "$d/link-out" ]; } || fail "$name: the folder the install made was left: $(ls -A "$d")"
      expect_grep "$out" "removed the folder $d"
    else
      # The folder was there before: the DOS product and the user's other
      # files stay, and are listed.
      expect_text "$d/notes of mine.txt" 'something of the user'
      expect_text "$d/my notes.txt" 'mine'
      [ -f "$d/QVMENU.BAT" ] || fail "$name: the DOS menu was removed"
      [ -f "$d/dosbox.conf" ] || fail "$name: the user's own dosbox.conf was removed"
      [ -L "$d/link-out" ] || fail "$name: a link of the user's was removed"
      expect_grep "$out" "kept your files in $d:"
      expect_grep "$out" "    $d/QVMENU.BAT"
    fi
    if [ "$shared" = other ]; then
      expect_text "$docs/marrowby/wvale/data.dat" 'data of another program'
      expect_text "$docs/marrowby/other.dat" 'file of another program'
      expect_grep "$out" "kept the maker's shared folder $docs/marrowby"
    else
      [ ! -e "$docs/marrowby" ] || fail "$name: the empty shared folder was left"
      [ -d "$docs" ] || fail "$name: the folder above the shared folder was removed"
    fi
  done
}

# The shared folder and the installation's messages folder as links that
# lead elsewhere: --purge removes the messages link, never what it leads
# to, and leaves a shared folder that is a link alone.
case_purge_never_follows_links() {
  local d="$TMP/plink/qv" docs="$TMP/plink/docs" elsewhere="$TMP/plink/elsewhere" rc
  make_quillon_folder "$d"
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d" >/dev/null 2>&1 || fail "install: exit $?"
  mkdir -p "$elsewhere/msgs" "$docs"
  echo 'message elsewhere' >"$elsewhere/msgs/x.rtf"
  rm -rf "$d/messages"
  ln -s "$elsewhere/msgs" "$d/messages"
  make_shared_folder "$elsewhere/marrowby" none
  ln -s "$elsewhere/marrowby" "$docs/marrowby"
  QUILO_COMMON_DOCS_DIR=$docs "$RUN" --uninstall --purge --yes "/dir=$d" </dev/null >"$TMP/plink.out" 2>&1
  rc=$?
  [ $rc -eq 0 ] || fail "exit $rc: $(cat "$TMP/plink.out")"
  { [ ! -e "$d/messages" ] && [ ! -L "$d/messages" ]; } || fail "the messages link was left"
  expect_text "$elsewhere/msgs/x.rtf" 'message elsewhere'
  [ -L "$docs/marrowby" ] || fail "the shared folder's link was removed"
  expect_text "$elsewhere/marrowby/mbvers.dat" 'versions copy'
  expect_text "$elsewhere/marrowby/quilo-setup-3.57.0.1.run" 'downloaded installer'
  [ ! -e "$d/quilo.ini" ] || fail "quilo.ini was left"
}

# --- run ------------------------------------------------------------------------

for tool in desktop-file-validate gio; do
  command -v "$tool" >/dev/null || { echo "$TEST_NAME: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
run_cases case_first_install_into_home_qv case_existing_folder_keeps_user_files_and_uninstall \
  case_icon_folders_of_others_stay \
  case_uninstall_keeps_changed_dosbox_conf case_folder_with_blanks_and_non_ascii \
  case_refuses_program_files_folder case_no_write_access case_two_installers_at_once \
  case_cut_short_installer case_file_as_folder case_full_disk \
  case_uninstall_lists_what_it_keeps case_purge_table case_purge_never_follows_links
