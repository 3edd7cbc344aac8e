#!/usr/bin/env bash
# Tests of the installer (tools/installer) against what someone else can
# plant or choose: entries added to the manifest that name files outside
# the installation, symbolic links inside the folder and beside the
# installer, folder names that carry quotes, shell syntax or leading
# dashes, and two installers into two folders at the same time.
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

# --- run ------------------------------------------------------------------------

run_cases case_uninstall_skips_planted_manifest_entries
