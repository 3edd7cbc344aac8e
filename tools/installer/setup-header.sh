#!/bin/sh
# quilo-setup-@VERSION@.run -- installer of the Quillon start program
# (quilo) @VERSION@: this shell script followed by a gzip'd tar payload.
#
#   quilo-setup-@VERSION@.run /dir=<folder>       (or /dir="<folder>")
#   sh quilo-setup-@VERSION@.run /dir=<folder>
#
# The launcher starts it after downloading it and closes itself. Upgrade of
# the installation in <folder>:
#   1. checks the payload against the size and SHA-256 written below, before
#      anything in <folder> is touched;
#   2. takes an exclusive lock on <folder>/quilo-setup.log, so a second
#      installer on the same folder refuses instead of mixing files;
#   3. waits until no process runs <folder>/quilo (bounded);
#   4. unpacks the payload into a temporary folder inside <folder> (same file
#      system) and moves each file into place by rename, so every program
#      file is either the old one or the whole new one. Files under "files/"
#      in the payload replace what is there; files under "defaults/" are
#      laid down only where no file of that name exists (the user's
#      dosbox.conf stays). Nothing else in <folder> is deleted or changed;
#   5. starts <folder>/quilo again, detached, in this environment, unless
#      QUILO_SETUP_NO_START=1.
# Everything it does, and every refusal, goes to <folder>/quilo-setup.log
# (beside the installer when <folder> cannot take it) and refusals also to
# standard error, since the user may see neither.
#
# Exit codes: 0 installed; 2 usage (no or unknown argument); 3 the target is
# missing, not a folder or cannot be written; 4 the installer file is cut
# short or damaged; 5 another installer is working on the folder; 6 the
# launcher did not end within the wait; 7 unpacking or moving files failed.
#
# Environment: QUILO_SETUP_NO_START=1 skips the restart (tests);
# QUILO_SETUP_WAIT_SECONDS sets the wait of step 3 (default 60).
#
# Made by tools/installer/make-installer.sh, which fills in the fields below.

VERSION='@VERSION@'
PAYLOAD_OFFSET=@PAYLOAD_OFFSET@
PAYLOAD_SIZE=@PAYLOAD_SIZE@
PAYLOAD_SHA256='@PAYLOAD_SHA256@'

PROGRAM=quilo
LOG_NAME=quilo-setup.log

SELF=""      # absolute path of this file
TARGET=""    # the installation folder, as the system names it (no links)
LOG=""       # the log file, once known
WORK=""      # the temporary folder inside TARGET, removed on exit

# --- messages -------------------------------------------------------------

log() {
  [ -n "$LOG" ] || return 0
  printf '%s quilo-setup %s: %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$VERSION" "$*" >>"$LOG" 2>/dev/null || true
}

# refuse <exit code> <message>: says why on standard error and in the log,
# removes the temporary folder and ends.
refuse() {
  code=$1
  shift
  printf 'quilo-setup %s: %s\n' "$VERSION" "$*" >&2
  log "failed: $*"
  cleanup
  exit "$code"
}

cleanup() {
  if [ -n "$WORK" ] && [ -d "$WORK" ]; then
    rm -rf "$WORK"
  fi
  WORK=""
}

# Until the target folder can hold the log, refusals are logged beside the
# installer (the folder the launcher downloaded it to).
log_beside_installer() {
  d=$(dirname "$SELF")
  if [ -d "$d" ] && [ -w "$d" ]; then LOG="$d/$LOG_NAME"; fi
}

# --- command line ---------------------------------------------------------

ACTION=""
DIR_ARG=""

parse_arguments() {
  [ $# -gt 0 ] || refuse 2 "usage: $(basename "$0") /dir=<folder>"
  for arg in "$@"; do
    case "$arg" in
      /[dD][iI][rR]=*)
        value=${arg#*=}
        # The launcher passes /dir="<folder>/"; a Windows-style split has
        # normally removed the quotes, but accept them when they are still
        # there.
        case "$value" in
          \"*\") value=${value#\"}; value=${value%\"} ;;
        esac
        DIR_ARG=$value
        ACTION=upgrade
        ;;
      *) refuse 2 "unknown argument \"$arg\" (usage: $(basename "$0") /dir=<folder>)" ;;
    esac
  done
  [ -n "$DIR_ARG" ] || refuse 2 "the folder after /dir= is empty"
}

# --- the installer file ---------------------------------------------------

find_self() {
  case "$0" in
    /*) SELF=$0 ;;
    *) SELF=$(pwd)/$0 ;;
  esac
  if [ ! -f "$SELF" ] || [ ! -r "$SELF" ]; then
    refuse 4 "cannot read the installer file \"$0\"; run the file itself"
  fi
}

# The payload is the part of this file after the first PAYLOAD_OFFSET bytes.
payload() {
  tail -c +"$((PAYLOAD_OFFSET + 1))" "$SELF"
}

check_payload() {
  size=$(wc -c <"$SELF" | tr -d ' ')
  expected=$((PAYLOAD_OFFSET + PAYLOAD_SIZE))
  if [ "$size" -lt "$expected" ]; then
    refuse 4 "the installer file is cut short ($size of $expected bytes); download it again"
  fi
  if [ "$size" -gt "$expected" ]; then
    refuse 4 "the installer file is damaged ($size bytes, $expected expected); download it again"
  fi
  sum=$(payload | sha256sum | cut -d ' ' -f 1)
  if [ "$sum" != "$PAYLOAD_SHA256" ]; then
    refuse 4 "the installer file is damaged (checksum of its contents does not match); download it again"
  fi
}

# --- the target folder ----------------------------------------------------

check_target() {
  dir=$DIR_ARG
  # Trailing separators are the launcher's way of writing a folder.
  while [ "${#dir}" -gt 1 ] && [ "${dir%/}" != "$dir" ]; do dir=${dir%/}; done
  if [ ! -e "$dir" ]; then refuse 3 "the folder \"$dir\" does not exist"; fi
  if [ ! -d "$dir" ]; then refuse 3 "\"$dir\" is not a folder"; fi
  # The process scan compares with the paths the system reports, which name
  # no symbolic links.
  TARGET=$(cd "$dir" 2>/dev/null && pwd -P) || refuse 3 "the folder \"$dir\" cannot be opened"
  if [ "$TARGET" = / ]; then TARGET=""; fi
  # The temporary folder and the renames need the folder itself writable,
  # not only the log.
  if [ ! -w "${TARGET:-/}" ] || ! : >>"$TARGET/$LOG_NAME" 2>/dev/null; then
    refuse 3 "the folder \"$dir\" cannot be written"
  fi
  LOG="$TARGET/$LOG_NAME"
}

# One installer per folder: an exclusive lock on the log, held on descriptor
# 9 until this script ends (the lock goes with the descriptor).
lock_target() {
  exec 9>>"$LOG" || refuse 3 "cannot open \"$LOG\""
  if ! flock -n 9; then
    refuse 5 "another installer is working on \"${TARGET:-/}\"; try again when it has finished"
  fi
}

# --- waiting for the launcher ---------------------------------------------

# Prints the ids of the processes whose program is TARGET/quilo (also the old
# one after it was replaced: the system then adds " (deleted)"). One find
# over /proc instead of a readlink per process keeps a check cheap; the path
# reaches awk through its environment, where no escapes are interpreted.
launcher_processes() {
  find /proc/[0-9]* -maxdepth 1 -name exe -printf '%h\t%l\n' 2>/dev/null |
    QUILO_SETUP_EXE="$TARGET/$PROGRAM" awk '{
      tab = index($0, "\t"); link = substr($0, tab + 1); exe = ENVIRON["QUILO_SETUP_EXE"]
      if (link == exe || link == exe " (deleted)") printf "%s ", substr($0, 7, tab - 7)
    }'
}

wait_for_launcher() {
  limit=${QUILO_SETUP_WAIT_SECONDS:-60}
  case "$limit" in '' | *[!0-9]*) limit=60 ;; esac
  running=$(launcher_processes)
  [ -n "$running" ] || return 0
  log "waiting up to $limit s for the launcher to end (process ${running% })"
  deadline=$(($(date +%s) + limit))
  while [ -n "$running" ]; do
    if [ "$(date +%s)" -ge "$deadline" ]; then
      refuse 6 "the launcher $TARGET/$PROGRAM is still running (process ${running% }) after $limit s; close it and start the installer again"
    fi
    sleep 0.2
    running=$(launcher_processes)
  done
  log "the launcher has ended"
}

# --- putting files in place -----------------------------------------------

unpack() {
  # Left behind by an installer that was killed; no other one runs (lock).
  for old in "$TARGET"/.quilo-setup.*; do
    [ -d "$old" ] && rm -rf "$old"
  done
  WORK=$(mktemp -d "$TARGET/.quilo-setup.XXXXXX") || refuse 3 "cannot make a temporary folder in \"${TARGET:-/}\""
  if ! payload | tar -xzf - -C "$WORK" --no-same-owner 2>"$WORK/tar.err"; then
    refuse 7 "cannot unpack the payload: $(head -n 3 "$WORK/tar.err" | tr '\n' ' ')"
  fi
  rm -f "$WORK/tar.err"
  [ -d "$WORK/files" ] || refuse 7 "the payload holds no program files"
  # The new files reach the disk before their names replace the old ones.
  find "$WORK" -type f -exec sync {} + 2>/dev/null || sync
}

# place <relative path> <mode>: moves WORK/<part>/<path> to TARGET/<path>.
# mode "replace" puts it there in every case, "default" only when nothing of
# that name exists.
place() {
  rel=$1
  mode=$2
  part=files
  [ "$mode" = default ] && part=defaults
  dest="$TARGET/$rel"
  destdir=$(dirname "$dest")
  if [ ! -d "$destdir" ]; then
    mkdir -p "$destdir" 2>/dev/null || refuse 7 "cannot make the folder \"$destdir\""
  fi
  if [ "$mode" = default ] && { [ -e "$dest" ] || [ -L "$dest" ]; }; then
    log "kept $rel (already there)"
    return 0
  fi
  if [ -d "$dest" ]; then refuse 7 "\"$dest\" is a folder; a file of that name cannot be installed"; fi
  verb=added
  { [ -e "$dest" ] || [ -L "$dest" ]; } && verb=replaced
  # Same file system, so this is a rename: the old file or the new one.
  mv -fT "$WORK/$part/$rel" "$dest" 2>/dev/null || refuse 7 "cannot put \"$rel\" in place"
  log "$verb $rel"
}

# Lists the files of WORK/<part>, relative to it, the program last so a
# restarted launcher finds the other files already new.
payload_files() {
  (cd "$WORK/$1" && find . -type f ! -path "./$PROGRAM" | sed 's|^\./||' | LC_ALL=C sort
   [ -f "$PROGRAM" ] && echo "$PROGRAM")
}

install_files() {
  count=0
  # Paths with a line break would be split by the lists below; the payload
  # is made by the build and has none.
  if [ -d "$WORK/defaults" ]; then
    payload_files defaults >"$WORK/defaults.list"
    while IFS= read -r rel; do
      place "$rel" default
    done <"$WORK/defaults.list"
  fi
  payload_files files >"$WORK/files.list"
  while IFS= read -r rel; do
    place "$rel" replace
    count=$((count + 1))
  done <"$WORK/files.list"
  log "installed $count program files of version $VERSION"
}

# --- restart --------------------------------------------------------------

start_launcher() {
  if [ "${QUILO_SETUP_NO_START:-}" = 1 ]; then
    log "not starting the launcher (QUILO_SETUP_NO_START=1)"
    return 0
  fi
  if [ ! -x "$TARGET/$PROGRAM" ]; then
    log "not starting the launcher: $TARGET/$PROGRAM is not a program"
    return 0
  fi
  # Its own session, no terminal, no output, the installation folder as
  # working folder; the environment is this script's, unchanged. The lock
  # descriptor is closed so the launcher does not keep holding it.
  (
    cd "$TARGET/" || exit 1
    exec 9>&-
    if command -v setsid >/dev/null 2>&1; then
      setsid -f nohup "$TARGET/$PROGRAM" </dev/null >/dev/null 2>&1
    else
      nohup "$TARGET/$PROGRAM" </dev/null >/dev/null 2>&1 &
    fi
  )
  log "started $TARGET/$PROGRAM"
}

# --- actions --------------------------------------------------------------

# Replaces the program files of an installation and starts it again.
upgrade() {
  check_target
  log "upgrade of ${TARGET:-/} to $VERSION started by: $SELF"
  # Only the log has been touched so far.
  check_payload
  lock_target
  wait_for_launcher
  unpack
  install_files
  cleanup
  log "done"
  start_launcher
}

main() {
  find_self
  log_beside_installer
  parse_arguments "$@"
  trap 'cleanup' EXIT
  trap 'cleanup; exit 130' INT
  trap 'cleanup; exit 143' TERM
  trap 'cleanup; exit 129' HUP
  case "$ACTION" in
    upgrade) upgrade ;;
  esac
  exit 0
}

main "$@"
exit 0
# The payload follows this line.
