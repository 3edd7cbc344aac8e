#!/usr/bin/env bash
# Tests of the installer (tools/installer) against what someone else can
# plant or choose: entries added to the manifest that name files outside
# the installation, symbolic links inside the folder and beside the
# installer, folder names that carry quotes, shell syntax or leading
# dashes, two installers into two folders at the same time, and a folder
# swapped again and again with a link that leads outside while the
# installer removes or moves files.
#
#   bash tests/installer/safety_test.sh
#
# Prints one line per case and closes with
# "safety_test: <n> passed, <m> failed"; the exit status is 1 when a case
# failed.
set -uo pipefail

TEST_NAME=safety_test
. "$(dirname "$0")/common.sh"

MANIFEST=.quilo-install-manifest

# --- cases --------------------------------------------------------------------

# Whoever can write the folder can add lines to the manifest; --uninstall
# removes none of the files they name outside it.
case_uninstall_skips_planted_manifest_entries() {
  local d="$TMP/planted/qv" v="$TMP/victims" rc n
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d" >"$TMP/planted.out" 2>&1 || fail "install: exit $?"
  mkdir -p "$v/apps"
  for n in 1 2 3 4 5 6 7 8 9 10; do echo "victim $n" >"$v/v$n"; done
  echo 'victim 11' >"$v/apps/quillon-quilo.png"
  ln -s "$v" "$d/link"
  echo 'mine' >"$d/mine.txt"
  local entries=(
    "file	-	$v/v1"                                   # absolute
    "icon	-	$v/v2"                                   # a desktop kind elsewhere
    "shortcut	-	$v/v3"
    "default	$(sha256sum <"$v/v4" | cut -d ' ' -f 1)	$v/v4"   # checksum matches
    "unknown	-	$v/v5"                                # unknown kind
    "file	-	/$v/v6"                                  # starts with //
    "file	-	link/v7"                                 # through a link inside
    "entry	-	$v/v8"
    "file	-	../../victims/v9"                        # steps out by name
    "file	-	sub/../../../victims/v10"
    "icon	-	$XDG_DATA_HOME/icons/hicolor/64x64/../../../../victims/apps/quillon-quilo.png"
    "strange	-	mine.txt"                             # unknown kind inside
  )
  printf '%s\n' "${entries[@]}" >>"$d/$MANIFEST"
  "$RUN" --uninstall "/dir=$d" >"$TMP/planted.out" 2>&1
  rc=$?
  [ $rc -eq 0 ] || fail "uninstall: exit $rc: $(cat "$TMP/planted.out")"
  for n in 1 2 3 4 5 6 7 8 9 10; do expect_text "$v/v$n" "victim $n"; done
  expect_text "$v/apps/quillon-quilo.png" 'victim 11'
  expect_text "$d/mine.txt" 'mine'
  # What the installer did put in place went as before.
  [ ! -e "$d/quilo" ] || fail "uninstall left the launcher"
  [ ! -e "$ENTRY" ] || fail "uninstall left the desktop entry"
  [ ! -e "$ICON" ] || fail "uninstall left the icon"
  expect_grep "$d/quilo-setup.log" "skipped $v/v1 (not a path inside the folder)"
  expect_grep "$d/quilo-setup.log" 'skipped link/v7 (outside the folder)'
  expect_grep "$d/quilo-setup.log" "skipped $v/v5 (unknown kind \"unknown\")"
  expect_grep "$d/quilo-setup.log" "skipped $v/v8 (not where the installer puts the entry)"
}

# Links planted in the installation folder and beside the installer: no
# file is written through them.
case_no_writes_through_planted_links() {
  local d="$TMP/linked/qv" out="$TMP/linked/outside" rc
  make_install "$d"
  mkdir -p "$out"
  # A folder of the program files linked outside: refused, nothing there.
  rm -rf "$d/tips"
  ln -s "$out" "$d/tips"
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d" >"$TMP/linked.out" 2>&1
  rc=$?
  [ $rc -eq 3 ] || fail "tips linked outside: exit $rc, 3 expected: $(cat "$TMP/linked.out")"
  expect_grep "$TMP/linked.out" "\"$d/tips\" is a symbolic link that leads outside"
  [ -z "$(ls -A "$out")" ] || fail "files were written outside: $(ls -A "$out")"
  expect_text "$d/QuiloChanges.txt" "$(printf 'Changes of 3.56.0.4\r')"
  # A link that stays inside the folder is the user's arrangement: followed.
  rm "$d/tips"
  mkdir -p "$d/tips-real"
  ln -s tips-real "$d/tips"
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d" >"$TMP/linked.out" 2>&1 || fail "tips linked inside: exit $?: $(cat "$TMP/linked.out")"
  expect_same "$d/tips-real/tip0001.htm" "$P/files/tips/tip0001.htm"
  # The installer's log linked to another file: refused, the file unchanged.
  local e="$TMP/linked/qv2"
  make_install "$e"
  echo 'victim' >"$TMP/linked/victim.log"
  ln -s "$TMP/linked/victim.log" "$e/quilo-setup.log"
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$e" >"$TMP/linked.out" 2>&1
  rc=$?
  [ $rc -eq 3 ] || fail "linked log: exit $rc, 3 expected: $(cat "$TMP/linked.out")"
  expect_grep "$TMP/linked.out" 'is a symbolic link, not the installer'"'"'s log'
  expect_text "$TMP/linked/victim.log" 'victim'
  # The log beside the installer (a refusal before the folder is known), in
  # a folder where someone else planted a link of its name.
  mkdir -p "$TMP/downloads"
  cp "$RUN" "$TMP/downloads/setup.run"
  echo 'victim' >"$TMP/linked/victim2.log"
  ln -s "$TMP/linked/victim2.log" "$TMP/downloads/quilo-setup.log"
  "$TMP/downloads/setup.run" --no-such-option >"$TMP/linked.out" 2>&1
  rc=$?
  [ $rc -eq 2 ] || fail "bad option: exit $rc, 2 expected"
  expect_text "$TMP/linked/victim2.log" 'victim'
  # Without the link the refusal is logged there as before.
  rm "$TMP/downloads/quilo-setup.log"
  "$TMP/downloads/setup.run" --no-such-option >/dev/null 2>&1
  expect_grep "$TMP/downloads/quilo-setup.log" 'failed: unknown argument "--no-such-option"'
}

# The launcher passes /dir=<folder>/ as one argument: a folder whose name
# holds quotes and what looks like more options is that folder, nothing else.
case_quotes_in_the_folder_name() {
  local d="$TMP/q\" --install \"/dir=$TMP/elsewhere/qv" rc
  make_install "$d"
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d/" >"$TMP/quotes.out" 2>&1
  rc=$?
  [ $rc -eq 0 ] || fail "exit $rc: $(cat "$TMP/quotes.out")"
  expect_upgraded "$d"
  [ ! -e "$TMP/elsewhere" ] || fail "something was made in $TMP/elsewhere"
  expect_no_desktop_files "$d"
}

# Two first installs into two new folders at once write the same desktop
# files; neither may take the other's temporary files. Twenty rounds make a
# clash that happens one time in a few show.
case_two_installers_into_two_folders_at_once() {
  local round rc_a rc_b a b
  for round in $(seq 20); do
    a="$TMP/pair$round/a/qv"
    b="$TMP/pair$round/b/qv"
    "$RUN" "/dir=$a" >"$TMP/pair-a.out" 2>&1 &
    local pid_a=$!
    "$RUN" "/dir=$b" >"$TMP/pair-b.out" 2>&1 &
    local pid_b=$!
    wait "$pid_a"; rc_a=$?
    wait "$pid_b"; rc_b=$?
    [ $rc_a -eq 0 ] || fail "round $round, first: exit $rc_a: $(cat "$TMP/pair-a.out")"
    [ $rc_b -eq 0 ] || fail "round $round, second: exit $rc_b: $(cat "$TMP/pair-b.out")"
    expect_payload_files "$a"
    expect_payload_files "$b"
    [ -f "$ENTRY" ] || fail "round $round: no desktop entry"
    if ls -A "$(dirname "$ENTRY")" "$(dirname "$ICON")" | grep -q '^\.'; then
      fail "round $round: temporary files left beside the desktop files"
    fi
    [ $FAILS -eq 0 ] || return
  done
}

# The removal command the installer prints is pasted into a shell: a folder
# name with command substitution, quotes or a back quote runs nothing.
case_printed_removal_command_is_quoted() {
  local d="$TMP/cmd/Q \$(touch $TMP/pwned1) \`touch $TMP/pwned2\` it's" rc line
  QUILO_SETUP_NO_START=1 "$RUN" "/dir=$d" >"$TMP/cmd.out" 2>&1
  rc=$?
  [ $rc -eq 0 ] || fail "install: exit $rc: $(cat "$TMP/cmd.out")"
  cp "$TMP/cmd.out" "$TMP/cmd-install.out"
  line=$(sed -n 's/^quilo-setup 3.57.0.1: remove it with: //p' "$TMP/cmd.out")
  [ -n "$line" ] || { fail "no removal command in: $(cat "$TMP/cmd.out")"; return; }
  (cd "$TMP" && sh -c "$line") >"$TMP/cmd.out" 2>&1 || fail "the printed command failed: $line: $(cat "$TMP/cmd.out")"
  [ ! -e "$TMP/pwned1" ] && [ ! -e "$TMP/pwned2" ] || fail "the printed command ran a command in the name: $line"
  [ ! -e "$d" ] || fail "the printed command did not uninstall: $line"
  expect_grep "$TMP/cmd.out" "removed the folder $d"
  # The start command is quoted the same way: one word, the launcher.
  line=$(sed -n 's/^quilo-setup 3.57.0.1: start it .* with: //p' "$TMP/cmd-install.out")
  local words
  words=$(cd "$TMP" && sh -c 'eval "set -- $1"; printf "%s|" "$#" "$@"' _ "$line")
  [ "$words" = "1|$d/quilo|" ] || fail "the start command is not the launcher as one word: $line"
  [ ! -e "$TMP/pwned1" ] && [ ! -e "$TMP/pwned2" ] || fail "the start command ran a command in the name: $line"
}

# Folder names that look like options are folders, relative to where the
# installer is started.
case_folder_names_like_options() {
  local name rc
  mkdir -p "$TMP/cwd"
  for name in --help - -n; do
    (cd "$TMP/cwd" && QUILO_SETUP_NO_START=1 "$RUN" "/dir=$name") >"$TMP/opt.out" 2>&1
    rc=$?
    [ $rc -eq 0 ] || fail "/dir=$name: exit $rc: $(cat "$TMP/opt.out")"
    expect_payload_files "$TMP/cwd/$name"
    (cd "$TMP/cwd" && "$RUN" --uninstall "/dir=$name") >"$TMP/opt.out" 2>&1 || fail "uninstall /dir=$name: exit $?: $(cat "$TMP/opt.out")"
    [ ! -e "$TMP/cwd/$name" ] || fail "uninstall /dir=$name left the folder"
  done
  [ -z "$(ls -A "$TMP/cwd")" ] || fail "something else was made: $(ls -A "$TMP/cwd")"
}

# --- a folder swapped while the installer works --------------------------------

# Someone who can write the installation folder exchanges one of its folders
# with a link to a folder outside, again and again (swap_folders.py), while
# the installer removes or moves files: the files outside stay as they are.
# RACE_FILES entries give the exchanges many chances to fall between a
# check and a removal or move.
SWAP="$HERE/swap_folders.py"
RACE_FILES=300

# start_swapper <folder> <outside> <wait for>: <folder>/swap becomes a link
# to <outside>, exchanged with <folder>/sub once <wait for> exists; its pid
# goes to SWAPPER, its count to <folder>.swaps. Returns once it runs.
start_swapper() {
  ln -s "$2" "$1/swap"
  python3 "$SWAP" "$1/sub" "$1/swap" "$1.stop" 60 "$3" >"$1.swaps" 2>&1 &
  SWAPPER=$!
  PIDS+=("$SWAPPER")
  local _
  for _ in $(seq 100); do
    [ -e "$1.stop.ready" ] && return 0
    sleep 0.1
  done
  fail "the swapper did not start: $(cat "$1.swaps")"
}

# stop_swapper <folder> <least>: ends the exchanges; fails the case when
# the swapper failed or made fewer than <least> exchanges (nothing raced).
stop_swapper() {
  touch "$1.stop"
  wait "$SWAPPER" || fail "the swapper failed: $(cat "$1.swaps")"
  local swaps
  swaps=$(head -n 1 "$1.swaps")
  [ "${swaps:-0}" -ge "$2" ] 2>/dev/null || fail "only ${swaps:-no} exchanges were made: nothing was raced"
}

# expect_outside_untouched <outside>: the RACE_FILES files outside are all
# there as they were, and nothing was added.
expect_outside_untouched() {
  local same count
  same=$(grep -lx outside "$1"/f* 2>/dev/null | wc -l)
  count=$(ls -A "$1" | wc -l)
  [ "$same" -eq $RACE_FILES ] && [ "$count" -eq $RACE_FILES ] ||
    fail "outside: $same of $RACE_FILES files as they were, $count files there"
}

case_uninstall_while_a_folder_is_swapped() {
  local d="$TMP/race-un/qv" out="$TMP/race-un/outside" rc n
  mkdir -p "$d/sub" "$out"
  {
    printf '# quilo-setup 3.57.0.1: what the installer put in place\n'
    for n in $(seq -w "$RACE_FILES"); do
      printf 'file\t-\tsub/f%s\n' "$n"
      echo inside >"$d/sub/f$n"
      echo outside >"$out/f$n"
    done
  } >"$d/$MANIFEST"
  start_swapper "$d" "$out" "$d"
  "$RUN" --uninstall "/dir=$d" >"$TMP/race-un.out" 2>&1
  rc=$?
  # The exchanges run through the whole uninstall.
  stop_swapper "$d" 100
  [ $rc -eq 0 ] || fail "uninstall: exit $rc: $(cat "$TMP/race-un.out")"
  expect_outside_untouched "$out"
}

case_install_while_a_folder_is_swapped() {
  local p="$TMP/race-in/payload" run="$TMP/race-in/setup.run" d="$TMP/race-in/qv"
  local out="$TMP/race-in/outside" rc n
  mkdir -p "$p/files/sub" "$d/sub" "$out"
  cp "$P/files/quilo" "$p/files/quilo"
  # Put in place first (names in order, the launcher last): the exchanges
  # start once it is there, after the installer's first look at the folders.
  echo first >"$p/files/aaa-first.txt"
  for n in $(seq -w "$RACE_FILES"); do
    echo new >"$p/files/sub/f$n"
    echo outside >"$out/f$n"
  done
  bash "$MAKE" "$p" 3.57.0.1 "$run" 2>"$TMP/race-in.out" || { fail "make-installer.sh: $(cat "$TMP/race-in.out")"; return; }
  start_swapper "$d" "$out" "$d/aaa-first.txt"
  QUILO_SETUP_NO_START=1 "$run" "/dir=$d" >"$TMP/race-in.out" 2>&1
  rc=$?
  # The install is refused at the first exchange it meets, which may come
  # soon after the exchanges start.
  stop_swapper "$d" 1
  # Done when no exchange fell on a check; otherwise refused as leading
  # outside. Either way nothing outside changed.
  case $rc in
    0) ;;
    3) expect_grep "$TMP/race-in.out" "leads outside \"$d\"" ;;
    *) fail "install: exit $rc: $(cat "$TMP/race-in.out")" ;;
  esac
  expect_outside_untouched "$out"
}

# --- run ------------------------------------------------------------------------

run_cases case_uninstall_skips_planted_manifest_entries case_no_writes_through_planted_links \
  case_quotes_in_the_folder_name case_printed_removal_command_is_quoted case_folder_names_like_options \
  case_two_installers_into_two_folders_at_once case_uninstall_while_a_folder_is_swapped \
  case_install_while_a_folder_is_swapped
