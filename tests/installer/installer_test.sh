#!/usr/bin/env bash
# Tests of the self-extracting installer (tools/installer): an installer made
# by make-installer.sh from a small stub payload, whose "quilo" is a script
# that records how it was started, run on folders laid out like an
# installation. A running launcher is stood for by a copy of the system's
# sleep program named quilo, so /proc/<pid>/exe names <folder>/quilo exactly
# as for the real launcher.
#
#   bash tests/installer/installer_test.sh
#
# Prints one line per case and closes with
# "installer_test: <n> passed, <m> failed"; the exit status is 1 when a case
# failed.
set -uo pipefail

TEST_NAME=installer_test
. "$(dirname "$0")/common.sh"

# --- cases --------------------------------------------------------------------

case_installs_and_keeps_user_files() {
  local d="$TMP/keep/qv"
  make_install "$d"
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d/" >"$TMP/keep.out" 2>&1
  local rc=$?
  [ $rc -eq 0 ] || fail "exit $rc: $(cat "$TMP/keep.out")"
  expect_upgraded "$d"
  expect_text "$d/dosbox.conf" "$(printf '[sdl]\nwindowresolution=1024x768')"
  expect_grep "$d/quilo-setup.log" 'kept dosbox.conf'
  expect_grep "$d/quilo-setup.log" 'replaced QuiloChanges.txt'
  expect_grep "$d/quilo-setup.log" 'added manuals/quilo.pdf'
  [ ! -e "$d/started.txt" ] || fail "the launcher was started despite QUILO_SETUP_NO_START=1"
  # An installation set up otherwise gets no desktop files from an upgrade.
  expect_no_desktop_files "$d"
}

case_dosbox_conf_only_when_missing() {
  local d="$TMP/noconf/qv"
  make_install "$d"
  rm "$d/dosbox.conf"
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d" >/dev/null 2>&1 || fail "exit $?"
  expect_same "$d/dosbox.conf" "$P/defaults/dosbox.conf"
  expect_grep "$d/quilo-setup.log" 'added dosbox.conf'
  # A second run keeps the one now there, even when the user changed it.
  echo 'changed by the user' >"$d/dosbox.conf"
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d" >/dev/null 2>&1 || fail "second run: exit $?"
  expect_text "$d/dosbox.conf" 'changed by the user'
}

case_waits_for_running_launcher() {
  local d="$TMP/wait/qv"
  make_install "$d"
  start_running_launcher "$d" 2
  local launcher=$LAUNCHER
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d/" >"$TMP/wait.out" 2>&1 &
  local setup=$!
  # While the launcher runs, nothing is replaced.
  local seen=0
  while kill -0 "$launcher" 2>/dev/null; do
    seen=$((seen + 1))
    cmp -s "$d/quilo" "$SLEEP" || { fail "quilo was replaced while the launcher ran"; break; }
    grep -q '3.56.0.4' "$d/QuiloChanges.txt" || { fail "QuiloChanges.txt was replaced while the launcher ran"; break; }
    sleep 0.1
  done
  [ $seen -gt 5 ] || fail "the launcher stand-in did not run"
  wait "$setup"
  local rc=$?
  [ $rc -eq 0 ] || fail "exit $rc: $(cat "$TMP/wait.out")"
  expect_grep "$d/quilo-setup.log" 'waiting up to 60 s for the launcher to end'
  expect_grep "$d/quilo-setup.log" 'the launcher has ended'
  expect_upgraded "$d"
}

case_gives_up_on_launcher_that_does_not_end() {
  local d="$TMP/stuck/qv"
  make_install "$d"
  start_running_launcher "$d" 30
  local before
  before=$(snapshot "$d")
  QUILO_SETUP_WAIT_SECONDS=1 QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d/" >"$TMP/stuck.out" 2>&1
  local rc=$?
  kill "$LAUNCHER" 2>/dev/null
  [ $rc -eq 6 ] || fail "exit $rc, 6 expected"
  expect_grep "$TMP/stuck.out" 'is still running'
  expect_grep "$d/quilo-setup.log" 'failed: the launcher'
  [ "$(snapshot "$d")" = "$before" ] || fail "the folder changed"
}

case_restarts_launcher() {
  local d="$TMP/restart/qv"
  make_install "$d"
  (cd "$TMP" && INSTALLER_TEST_MARK=from-the-installer "$RUN" "/dir=$d/" >"$TMP/restart.out" 2>&1)
  local rc=$?
  [ $rc -eq 0 ] || fail "exit $rc: $(cat "$TMP/restart.out")"
  if wait_for_text "$d/started.txt" 'args='; then
    expect_grep "$d/started.txt" "cwd=$d"
    expect_grep "$d/started.txt" 'mark=from-the-installer'
    expect_grep "$d/started.txt" 'args=0'
  else
    fail "the launcher was not started again"
  fi
  expect_grep "$d/quilo-setup.log" "started $d/quilo"
  expect_upgraded "$d"
  expect_no_desktop_files "$d"
}

case_folder_with_blanks_and_non_ascii() {
  local d="$TMP/Prögramme für Jörg/Quillon qv"
  make_install "$d"
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=\"$d/\"" >"$TMP/names.out" 2>&1 || fail "exit $?: $(cat "$TMP/names.out")"
  expect_upgraded "$d"
  # The running-launcher check matches such a path too.
  make_install "$d"
  start_running_launcher "$d" 1
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d" >"$TMP/names.out" 2>&1 || fail "exit $?: $(cat "$TMP/names.out")"
  kill -0 "$LAUNCHER" 2>/dev/null && fail "the installer did not wait for the launcher"
  expect_grep "$d/quilo-setup.log" 'the launcher has ended'
  expect_upgraded "$d"
}

case_quoted_and_unquoted_dir() {
  local form d n=0
  for form in 'q' 'u' 'uslash' 'upper'; do
    n=$((n + 1))
    d="$TMP/forms/qv$n"
    make_install "$d"
    local arg run=("$RUN")
    case $form in
      q) arg="/dir=\"$d/\"" ;;     # as written in the launcher's parameters
      u) arg="/dir=$d"; run=(sh "$RUN") ;;   # started by hand
      uslash) arg="/dir=$d/" ;;    # quotes removed by the command-line split
      upper) arg="/DIR=$d/" ;;
    esac
    QUILO_SETUP_NO_START=1 "${run[@]}" "$arg" >"$TMP/forms.out" 2>&1 || fail "$arg: exit $?: $(cat "$TMP/forms.out")"
    expect_upgraded "$d"
  done
  # With an empty folder, or with something else, it refuses and changes
  # nothing. (Without an argument it installs into ~/qv: install_test.sh.)
  "$RUN" "/dir=" >"$TMP/forms.out" 2>&1
  [ $? -eq 2 ] || fail "empty folder: exit 2 expected"
  expect_grep "$TMP/forms.out" 'the folder after /dir= is empty'
  "$RUN" "/dir=$d" /silent >"$TMP/forms.out" 2>&1
  [ $? -eq 2 ] || fail "unknown argument: exit 2 expected"
  expect_grep "$TMP/forms.out" 'unknown argument "/silent"'
}

case_cut_short_or_damaged_installer_changes_nothing() {
  local d="$TMP/cut/qv" before rc
  make_install "$d"
  before=$(snapshot "$d")
  cp "$RUN" "$TMP/cut.run"
  truncate -s -50 "$TMP/cut.run"
  QUILO_SETUP_NO_START=1 sh "$TMP/cut.run" "/dir=$d" >"$TMP/cut.out" 2>&1
  rc=$?
  [ $rc -eq 4 ] || fail "cut short: exit $rc, 4 expected"
  expect_grep "$TMP/cut.out" 'the installer file is cut short'
  expect_grep "$d/quilo-setup.log" 'failed: the installer file is cut short'
  # One byte changed inside the payload, length as before.
  cp "$RUN" "$TMP/bad.run"
  local size
  size=$(stat -c %s "$TMP/bad.run")
  printf 'X' | dd of="$TMP/bad.run" bs=1 seek=$((size - 20)) conv=notrunc status=none
  QUILO_SETUP_NO_START=1 sh "$TMP/bad.run" "/dir=$d" >"$TMP/cut.out" 2>&1
  rc=$?
  [ $rc -eq 4 ] || fail "damaged: exit $rc, 4 expected"
  expect_grep "$TMP/cut.out" 'the installer file is damaged'
  [ "$(snapshot "$d")" = "$before" ] || fail "the folder changed"
  [ ! -e "$d/started.txt" ] || fail "the launcher was started"
}

case_target_not_a_folder() {
  local f="$TMP/notdir/qv" rc
  mkdir -p "$TMP/notdir"
  echo 'a file' >"$f"
  cp "$RUN" "$TMP/notdir/setup.run"
  QUILO_SETUP_NO_START=1 "$TMP/notdir/setup.run" "/dir=$f/" >"$TMP/notdir.out" 2>&1
  rc=$?
  [ $rc -eq 3 ] || fail "a file: exit $rc, 3 expected"
  expect_grep "$TMP/notdir.out" "\"$f\" is not a folder"
  expect_text "$f" 'a file'
  # Logged beside the installer, since the target cannot hold the log.
  expect_grep "$TMP/notdir/quilo-setup.log" 'is not a folder'
  # A missing folder is a first install (install_test.sh), but not below a file.
  QUILO_SETUP_NO_START=1 "$TMP/notdir/setup.run" "/dir=$f/missing" >"$TMP/notdir.out" 2>&1
  rc=$?
  [ $rc -eq 3 ] || fail "a folder below a file: exit $rc, 3 expected"
  expect_grep "$TMP/notdir.out" "\"$f\" is not a folder"
  expect_text "$f" 'a file'
  expect_no_desktop_files "$TMP/notdir"
}

case_target_cannot_be_written() {
  local d="$TMP/ro/qv" before rc
  make_install "$d"
  before=$(snapshot "$d")
  chmod 555 "$d"
  # Root writes everywhere: the installer then runs as nobody, which needs to
  # reach it and the folder.
  local as=()
  if [ "$(id -u)" -eq 0 ]; then
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chmod 755 "$TMP" "$TMP/ro"
  fi
  "${as[@]}" env QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d/" >"$TMP/ro.out" 2>&1
  rc=$?
  chmod 755 "$d"
  [ $rc -eq 3 ] || fail "exit $rc, 3 expected: $(cat "$TMP/ro.out")"
  expect_grep "$TMP/ro.out" "\"$d\" cannot be written"
  [ "$(snapshot "$d")" = "$before" ] || fail "the folder changed"
}

case_two_installers_at_once() {
  local d="$TMP/two/qv" rc
  make_install "$d"
  # The first installer waits for a running launcher, holding the folder.
  start_running_launcher "$d" 2
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d" >"$TMP/two-a.out" 2>&1 &
  local first=$!
  wait_for_text "$d/quilo-setup.log" 'waiting up to' || fail "the first installer did not start waiting"
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d/" >"$TMP/two-b.out" 2>&1
  rc=$?
  [ $rc -eq 5 ] || fail "second installer: exit $rc, 5 expected"
  expect_grep "$TMP/two-b.out" 'another installer is working on'
  expect_grep "$d/quilo-setup.log" 'failed: another installer is working on'
  cmp -s "$d/quilo" "$SLEEP" || fail "the second installer replaced files"
  wait "$first"
  rc=$?
  [ $rc -eq 0 ] || fail "first installer: exit $rc: $(cat "$TMP/two-a.out")"
  expect_upgraded "$d"
}

# --- run ------------------------------------------------------------------------

run_cases case_installs_and_keeps_user_files case_dosbox_conf_only_when_missing \
  case_waits_for_running_launcher case_gives_up_on_launcher_that_does_not_end \
  case_restarts_launcher case_folder_with_blanks_and_non_ascii \
  case_quoted_and_unquoted_dir case_cut_short_or_damaged_installer_changes_nothing \
  case_target_not_a_folder case_target_cannot_be_written case_two_installers_at_once
