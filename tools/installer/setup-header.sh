#!/bin/sh
# quilo-setup-@VERSION@.run -- installer of the Quillon start program
# (quilo) @VERSION@: this shell script followed by a gzip'd tar payload.
#
#   sh quilo-setup-@VERSION@.run [/dir=<folder>] [--desktop-shortcut] [--install]
#   sh quilo-setup-@VERSION@.run --uninstall [--purge [--yes]] [/dir=<folder>]
#   quilo-setup-@VERSION@.run /dir=<folder>/        (as the launcher starts it)
#
# <folder> (also written /dir="<folder>") is the Quillon folder; without
# /dir= it is ~/qv. One action installs and upgrades:
#   1. checks the payload against the size and SHA-256 written below, before
#      anything in <folder> is touched; refuses a folder at or below the
#      program-files folder ($QUILO_PROGRAM_FILES_DIR, default /opt), from
#      which the launcher refuses to run; makes <folder> when it is missing;
#   2. takes an exclusive lock on <folder> itself, so a second installer on
#      the same folder refuses instead of mixing files;
#   3. waits until no process runs <folder>/quilo (bounded);
#   4. checks the free space, unpacks the payload into a temporary folder
#      inside <folder> (same file system) and moves each file into place by
#      rename, so every program file is either the old one or the whole new
#      one. Files under "files/" in the payload replace what is there; files
#      under "defaults/" are laid down only where no file of that name exists
#      (the user's dosbox.conf stays). Nothing else in <folder> is deleted or
#      changed. A folder of the payload that is, in <folder>, a symbolic link
#      leading outside <folder> is refused (exit 3) before any file moves;
#   5. on a first install (the folder held no launcher), with --install, or
#      when an earlier install left its manifest: writes the desktop entry
#      (${XDG_DATA_HOME:-~/.local/share}/applications/quillon-quilo.desktop)
#      and its icons in the hicolor theme (the sizes of the payload), with
#      --desktop-shortcut a shortcut
#      in the desktop folder ($QUILO_DESKTOP_DIR or the XDG desktop folder),
#      and last the manifest <folder>/.quilo-install-manifest, the list of
#      everything it put in place, which --uninstall reads. An upgrade of a
#      launcher installed otherwise (built from source) writes none of these;
#   6. when the folder held a launcher, starts <folder>/quilo again,
#      detached, in this environment, unless QUILO_SETUP_NO_START=1.
# A refused or failed first install removes the folder it made and the
# desktop files it wrote; the manifest is written only once all is in place.
#
# --uninstall removes what the manifest lists: the program files, a default
# file only while it is as installed (a dosbox.conf the user changed stays),
# the desktop entry, icons and shortcut, the folders that are then empty
# (of the icon theme only those the install made), and the manifest. It
# removes only regular files whose folder, links resolved, lies inside
# <folder> (each by its name from inside that folder, entered and checked),
# and desktop files only at the places the installer writes them; other
# entries are skipped and logged. quilo.ini, quilo.log,
# messages/ and every other file stay; at the end it lists what it kept in
# <folder> and in the maker's shared folder
# (${QUILO_COMMON_DOCS_DIR:-${XDG_DATA_HOME:-~/.local/share}}/marrowby).
#
# --purge (implies --uninstall) then also removes, after listing them, the
# user's files: in a folder the install made, everything left in it and the
# folder; in a folder that was there before (the DOS product's), only the
# start program's own (quilo.ini, quilo.log, messages/, quilo-setup.log and
# the defaults changed since), and in the shared folder the start program's
# files (mbvers.dat, MBCommon.ini, the downloaded quilo-setup-*.run and the
# installer's log). It asks first on a terminal; --yes removes without
# asking; without a terminal and without --yes it refuses (exit 10) before
# removing anything. Removals name ./<name> from inside the folder entered
# (cd -P) and checked (pwd -P); links are removed, never followed.
#
# Everything it does, and every refusal, goes to <folder>/quilo-setup.log
# (beside the installer when <folder> cannot take it) and refusals also to
# standard error, since the user may see neither. The log is never written
# through a symbolic link; a link in its place in <folder> is refused.
#
# Exit codes: 0 done; 2 usage (unknown argument, empty folder name, no home
# folder); 3 the target cannot be used (not a folder, cannot be made or
# written, at or below the program-files folder, a line break in its name,
# its log or a folder of the program files a link leading outside);
# 4 the installer file is cut short or damaged; 5 another installer is
# working on the folder; 6 the launcher did not end within the wait (at once
# for --uninstall); 7 unpacking, moving or removing files failed; 8 not enough free
# space; 9 --uninstall found no manifest of this installer in the folder;
# 10 --purge without --yes and no terminal to ask on (nothing was removed).
#
# Environment: QUILO_SETUP_NO_START=1 skips the restart (tests);
# QUILO_SETUP_WAIT_SECONDS sets the wait of step 3 (default 60);
# QUILO_PROGRAM_FILES_DIR, QUILO_DESKTOP_DIR, XDG_DATA_HOME, HOME as above.
#
# Made by tools/installer/make-installer.sh, which fills in the fields below.

VERSION='@VERSION@'
PAYLOAD_OFFSET=@PAYLOAD_OFFSET@
PAYLOAD_SIZE=@PAYLOAD_SIZE@
PAYLOAD_SHA256='@PAYLOAD_SHA256@'
UNPACKED_SIZE=@UNPACKED_SIZE@

PROGRAM=quilo
LOG_NAME=quilo-setup.log
MANIFEST_NAME=.quilo-install-manifest
# The desktop entry's file name and the icon's name in the hicolor theme.
APP_ID=quillon-quilo

SELF=""      # absolute path of this file
TARGET=""    # the installation folder, as the system names it (no links)
LOG=""       # the log file, once known
WORK=""      # the temporary folder inside TARGET, removed on exit
CREATED=""   # the folder this run made (the topmost one), removed on failure
NEW_OUTSIDE=""  # the desktop files this run added, one a line, removed on failure
NEW_FOLDERS=""  # the icon theme folders this run made, deepest first, removed on failure
COMMITTED=0  # 1 once the manifest is written: nothing is rolled back after it

# --- messages -------------------------------------------------------------

# Each line is appended by dd with O_NOFOLLOW: a symbolic link planted in
# the log's place (beside the installer, in a folder others can write, or in
# the installation folder) is never followed, and the line is then lost.
log() {
  [ -n "$LOG" ] || return 0
  printf '%s quilo-setup %s: %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$VERSION" "$*" |
    append_nofollow "$LOG" 2>/dev/null || true
}

# append_nofollow <file>: appends standard input to the file, made when
# missing, without following a link in its place.
append_nofollow() {
  dd of="$1" oflag=append,nofollow conv=notrunc status=none
}

# refuse <exit code> <message>: says why on standard error and in the log,
# undoes a half-done first install and ends.
refuse() {
  code=$1
  shift
  printf 'quilo-setup %s: %s\n' "$VERSION" "$*" >&2
  log "failed: $*"
  rollback
  cleanup
  exit "$code"
}

cleanup() {
  if [ -n "$WORK" ] && [ -d "$WORK" ]; then
    rm -rf "$WORK"
  fi
  WORK=""
}

# Until the manifest is written nothing counts as installed: the desktop
# files this run added go again, and so does the folder it made, with what
# was put in it (nothing of the user's can be in a folder made seconds ago).
rollback() {
  [ "$COMMITTED" = 1 ] && return 0
  if [ -n "$NEW_OUTSIDE" ]; then
    printf '%s\n' "$NEW_OUTSIDE" | while IFS= read -r f; do
      [ -n "$f" ] && rm -f "$f"
    done
    NEW_OUTSIDE=""
  fi
  if [ -n "$NEW_FOLDERS" ]; then
    printf '%s\n' "$NEW_FOLDERS" | while IFS= read -r f; do
      [ -n "$f" ] && rmdir -- "$f" 2>/dev/null
    done
    NEW_FOLDERS=""
  fi
  if [ -n "$CREATED" ] && [ -d "$CREATED" ]; then
    rm -rf "$CREATED"
    printf 'quilo-setup %s: nothing was installed; removed the new folder "%s"\n' "$VERSION" "$CREATED" >&2
    CREATED=""
    LOG=""
  fi
}

say() {
  printf 'quilo-setup %s: %s\n' "$VERSION" "$*"
}

# Until the target folder can hold the log, refusals are logged beside the
# installer (the folder the launcher downloaded it to).
log_beside_installer() {
  d=$(dirname "$SELF")
  if [ -d "$d" ] && [ -w "$d" ]; then LOG="$d/$LOG_NAME"; fi
}

# --- command line ---------------------------------------------------------

ACTION=install
DIR_ARG=""
DIR_GIVEN=0
WANT_SHORTCUT=0
WANT_INTEGRATION=0
PURGE=0
ASSUME_YES=0

usage_text() {
  n=$(basename -- "$0")
  printf 'usage: sh %s [/dir=<folder>] [--desktop-shortcut] [--install]\n' "$n"
  printf '       sh %s --uninstall [--purge [--yes]] [/dir=<folder>]\n' "$n"
  printf '<folder> is the Quillon folder, ~/qv when /dir= is not given.\n'
}

parse_arguments() {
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
        DIR_GIVEN=1
        [ -n "$DIR_ARG" ] || refuse 2 "the folder after /dir= is empty"
        ;;
      --desktop-shortcut) WANT_SHORTCUT=1 ;;
      --install) WANT_INTEGRATION=1 ;;
      --uninstall) ACTION=uninstall ;;
      --purge) ACTION=uninstall; PURGE=1 ;;
      --yes) ASSUME_YES=1 ;;
      --help | -h | /\?) usage_text; exit 0 ;;
      *) refuse 2 "unknown argument \"$arg\" ($(usage_text | head -n 1))" ;;
    esac
  done
  if [ "$ACTION" = uninstall ] && [ "$WANT_SHORTCUT$WANT_INTEGRATION" != 00 ]; then
    refuse 2 "--uninstall takes only /dir=<folder>, --purge and --yes"
  fi
  if [ "$ASSUME_YES" = 1 ] && [ "$PURGE" = 0 ]; then
    refuse 2 "--yes answers the question of --purge; it goes only with --purge"
  fi
  # A shortcut is a desktop file like the entry: asking for it is asking for
  # the desktop files and the manifest that lets --uninstall remove them.
  [ "$WANT_SHORTCUT" = 1 ] && WANT_INTEGRATION=1
  if [ "$DIR_GIVEN" = 0 ]; then
    [ -n "${HOME:-}" ] || refuse 2 "no home folder (HOME is not set); name the folder with /dir=<folder>"
    DIR_ARG=$HOME/qv
  fi
  # A relative folder is taken from the working folder. Written as an
  # absolute path it can never be read as an option (/dir=--help, /dir=-)
  # by the commands it is given to.
  case "$DIR_ARG" in /*) ;; *) DIR_ARG=$(pwd)/$DIR_ARG ;; esac
}

# shell_quote <text>: the text as one word for a POSIX shell, in single
# quotes unless it holds only characters no shell treats specially, so a
# command printed for the user to paste runs nothing hidden in a name.
shell_quote() {
  case "$1" in
    '') printf "''" ;;
    *[!A-Za-z0-9_./=:,+@%-]*) printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")" ;;
    *) printf '%s' "$1" ;;
  esac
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

# lower <text>: ASCII lower case, as the launcher compares folders.
lower() {
  printf '%s' "$1" | LC_ALL=C tr 'A-Z' 'a-z'
}

# real_path <path>: the path with links resolved, also for a path whose last
# parts do not exist yet (resolved up to the nearest existing folder).
real_path() {
  rp_rest=""
  rp_dir=$1
  while [ ! -d "$rp_dir" ]; do
    case "$rp_dir" in */*) ;; *) rp_dir=$(pwd)/$rp_dir ;; esac
    rp_rest=/$(basename -- "$rp_dir")$rp_rest
    rp_dir=$(dirname -- "$rp_dir")
  done
  rp_base=$(cd -- "$rp_dir" 2>/dev/null && pwd -P) || return 1
  [ "$rp_base" = / ] && rp_base=""
  printf '%s\n' "$rp_base$rp_rest"
}

# The launcher refuses to run from the program-files folder or below it
# (whole path components, letter case ignored), so nothing is installed there.
check_not_program_files() {
  pf=${QUILO_PROGRAM_FILES_DIR:-/opt}
  pf_real=$(real_path "$pf") || pf_real=$pf
  while [ "${#pf_real}" -gt 1 ] && [ "${pf_real%/}" != "$pf_real" ]; do pf_real=${pf_real%/}; done
  t=$(lower "$1")
  p=$(lower "$pf_real")
  case "$t/" in
    "$p"/*)
      refuse 3 "\"$1\" is in the program-files folder $pf_real, from which the launcher does not run; choose a folder such as ~/qv" ;;
  esac
}

check_target() {
  dir=$DIR_ARG
  # Trailing separators are the launcher's way of writing a folder.
  while [ "${#dir}" -gt 1 ] && [ "${dir%/}" != "$dir" ]; do dir=${dir%/}; done
  case "$dir" in
    *'
'*) refuse 3 "the folder name holds a line break; choose another folder" ;;
  esac
  if [ -e "$dir" ] && [ ! -d "$dir" ]; then refuse 3 "\"$dir\" is not a folder"; fi
  if [ -L "$dir" ] && [ ! -e "$dir" ]; then refuse 3 "\"$dir\" is a broken link, not a folder"; fi
  planned=$(real_path "$dir") || refuse 3 "the folder \"$dir\" cannot be opened"
  check_not_program_files "${planned:-/}"
  if [ ! -e "$dir" ]; then
    [ "$ACTION" = uninstall ] && refuse 9 "the folder \"$dir\" does not exist; nothing was removed"
    make_target "$dir"
  fi
  # The process scan compares with the paths the system reports, which name
  # no symbolic links.
  TARGET=$(cd -- "$dir" 2>/dev/null && pwd -P) || refuse 3 "the folder \"$dir\" cannot be opened"
  if [ "$TARGET" = / ]; then TARGET=""; fi
  if [ -L "$TARGET/$LOG_NAME" ]; then
    refuse 3 "\"$TARGET/$LOG_NAME\" is a symbolic link, not the installer's log; remove it and start the installer again"
  fi
  # The temporary folder and the renames need the folder itself writable,
  # not only the log.
  if [ ! -w "${TARGET:-/}" ] || ! append_nofollow "$TARGET/$LOG_NAME" </dev/null 2>/dev/null; then
    refuse 3 "the folder \"$dir\" cannot be written"
  fi
  LOG="$TARGET/$LOG_NAME"
  [ -n "$CREATED" ] && log "made the folder $CREATED"
  return 0
}

# make_target <folder>: makes a missing installation folder with its missing
# parents, and remembers the topmost one this run made, for the rollback.
# Two installers on one new folder: only the one whose mkdir made it owns it.
make_target() {
  top=$1
  while [ ! -e "$(dirname -- "$top")" ] && [ ! -L "$(dirname -- "$top")" ]; do top=$(dirname -- "$top"); done
  parent=$(dirname -- "$top")
  if [ ! -d "$parent" ]; then refuse 3 "\"$parent\" is not a folder"; fi
  if mkdir "$top" 2>/dev/null; then
    CREATED=$(cd -- "$top" && pwd -P)
  elif [ ! -d "$top" ]; then
    refuse 3 "the folder \"$1\" cannot be made: \"$parent\" cannot be written"
  fi
  mkdir -p "$1" 2>/dev/null || refuse 3 "the folder \"$1\" cannot be made"
}

# One installer per folder: an exclusive lock on the folder itself (its
# links resolved, opened for reading, so nothing is created or written
# through a link), held on descriptor 9 until this script ends (the lock
# goes with the descriptor).
lock_target() {
  exec 9<"$TARGET/." || refuse 3 "cannot open \"${TARGET:-/}\""
  if ! flock -n 9; then
    # The folder belongs to the installer that holds the lock.
    CREATED=""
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

# The unpacked payload needs its size once more in the folder (the renames
# then need nothing); a full disk is said as such, not as a failed unpack.
check_space() {
  need_kib=$((UNPACKED_SIZE / 1024 + 64))
  free_kib=$(df -Pk "${TARGET:-/}" 2>/dev/null | awk 'NR == 2 { print $4 }')
  case "$free_kib" in '' | *[!0-9]*) return 0 ;; esac
  if [ "$free_kib" -lt "$need_kib" ]; then
    refuse 8 "not enough free space in \"${TARGET:-/}\": $need_kib KiB needed, $free_kib KiB free; make room and start the installer again"
  fi
}

# disk_full <file with error text>: true when a failure was a full disk.
disk_full() {
  grep -qi 'no space left\|quota exceeded' "$1" 2>/dev/null
}

unpack() {
  # Left behind by an installer that was killed; no other one runs (lock).
  for old in "$TARGET"/.quilo-setup.*; do
    [ -d "$old" ] && rm -rf "$old"
  done
  WORK=$(mktemp -d "$TARGET/.quilo-setup.XXXXXX") || refuse 3 "cannot make a temporary folder in \"${TARGET:-/}\""
  # tar reads escapes such as \a in the name given to -C: it unpacks in a
  # subshell whose working folder is WORK instead.
  if ! payload | (cd "$WORK" && tar -xzf - --no-same-owner) 2>"$WORK/tar.err"; then
    if disk_full "$WORK/tar.err"; then
      refuse 8 "not enough free space in \"${TARGET:-/}\" to unpack the program files; make room and start the installer again"
    fi
    refuse 7 "cannot unpack the payload: $(head -n 3 "$WORK/tar.err" | tr '\n' ' ')"
  fi
  rm -f "$WORK/tar.err"
  [ -d "$WORK/files" ] || refuse 7 "the payload holds no program files"
  # The new files reach the disk before their names replace the old ones.
  find "$WORK" -type f -exec sync {} + 2>/dev/null || sync
  : >"$WORK/record" || refuse 7 "cannot write in \"$WORK\""
}

# record <kind> <path> [<file>]: one line of the manifest for a file put in
# place: kind, SHA-256 of the file as installed (read from <file> when
# given, the name it has in the folder entered), path (relative to the
# folder for "file" and "default", absolute for the desktop files).
record() {
  rec_file=${3:-$2}
  case "$rec_file" in /* | ./*) ;; *) rec_file=$TARGET/$2 ;; esac
  rec_sum=$(sha256sum <"$rec_file" | cut -d ' ' -f 1)
  printf '%s\t%s\t%s\n' "$1" "$rec_sum" "$2" >>"$WORK/record"
}

# inside_here: true when the working folder, links resolved, is the
# installation folder or lies inside it (whole path components).
inside_here() {
  ih_dir=$(pwd -P) || return 1
  case "$ih_dir/" in "$TARGET"/*) return 0 ;; esac
  return 1
}

# enter_folder <folder relative to TARGET> [make]: enters the folder with
# its links resolved and checks that it lies inside the installation; with
# "make", one part at a time, a missing part made first in the folder just
# checked. The moves and removals that follow name "./<file>" from the
# folder entered: a folder swapped for a link after the check can then only
# lead them into itself, never outside. Returns 1 when a part cannot be
# made or entered, 2 when the folder leads outside.
enter_folder() {
  case "/$1/" in */../*) return 2 ;; esac
  if [ "${2:-}" != make ]; then
    cd -P -- "$TARGET/$1" 2>/dev/null || return 1
    inside_here || return 2
    return 0
  fi
  cd -P -- "${TARGET:-/}" 2>/dev/null || return 1
  ef_rest=$1
  while [ -n "$ef_rest" ]; do
    ef_part=${ef_rest%%/*}
    case "$ef_rest" in */*) ef_rest=${ef_rest#*/} ;; *) ef_rest="" ;; esac
    case "$ef_part" in '' | .) continue ;; esac
    if [ ! -e "./$ef_part" ] && [ ! -L "./$ef_part" ]; then
      mkdir -- "./$ef_part" 2>/dev/null || return 1
    fi
    cd -P -- "./$ef_part" 2>/dev/null || return 1
    inside_here || return 2
  done
  return 0
}

# folder_empty: true when the working folder holds nothing (checked without
# starting a program).
folder_empty() {
  for fe_entry in ./* ./.[!.]* ./..?*; do
    { [ -e "$fe_entry" ] || [ -L "$fe_entry" ]; } && return 1
  done
  return 0
}

# remove_empty_folders: removes the folder entered and its parents while
# they are empty, up to the installation folder (which stays). Each goes by
# its name from its parent, entered with links resolved and checked again,
# so no folder outside the installation is removed.
remove_empty_folders() {
  while folder_empty; do
    re_here=$(pwd -P) || break
    [ "$re_here" = "${TARGET:-/}" ] && break
    re_name=${re_here##*/}
    cd -P .. 2>/dev/null || break
    re_parent=$(pwd -P) || break
    case "$re_parent/" in "$TARGET"/*) ;; *) break ;; esac
    [ "${re_parent%/}/$re_name" = "$re_here" ] || break
    rmdir -- "./$re_name" 2>/dev/null || break
  done
}

# place <relative path> <mode>: moves WORK/<part>/<path> to TARGET/<path>.
# mode "replace" puts it there in every case, "default" only when nothing of
# that name exists. The move is made from inside the file's folder, entered
# and checked (enter_folder).
place() {
  rel=$1
  mode=$2
  part=files
  [ "$mode" = default ] && part=defaults
  name=${rel##*/}
  case "$rel" in */*) reldir=${rel%/*} ;; *) reldir=. ;; esac
  enter_folder "$reldir" make
  case $? in
    0) ;;
    2) cd / && refuse 3 "\"$TARGET/$reldir\" leads outside \"${TARGET:-/}\" (a symbolic link); the installation is incomplete (remove the link and start the installer again)" ;;
    *) cd / && refuse 7 "cannot make the folder \"$TARGET/$reldir\"" ;;
  esac
  if [ "$mode" = default ] && { [ -e "./$name" ] || [ -L "./$name" ]; }; then
    log "kept $rel (already there)"
    cd /
    return 0
  fi
  if [ -d "./$name" ]; then cd / && refuse 7 "\"$TARGET/$rel\" is a folder; a file of that name cannot be installed"; fi
  verb=added
  { [ -e "./$name" ] || [ -L "./$name" ]; } && verb=replaced
  # Same file system, so this is a rename: the old file or the new one.
  mv -fT -- "$WORK/$part/$rel" "./$name" 2>/dev/null || { cd / && refuse 7 "cannot put \"$rel\" in place"; }
  log "$verb $rel"
  if [ "$mode" = default ]; then record default "$rel" "./$name"; else record file "$rel" "./$name"; fi
  cd /
}

# Lists the files of WORK/<part>, relative to it, the program last so a
# restarted launcher finds the other files already new.
payload_files() {
  (cd "$WORK/$1" && find . -type f ! -path "./$PROGRAM" | sed 's|^\./||' | LC_ALL=C sort
   [ -f "$PROGRAM" ] && echo "$PROGRAM")
}

# Refuses the target when a folder the payload puts files in is, inside
# the installation, a symbolic link that leads outside it: the files would
# land there, and a later uninstall would remove them there. Links that
# stay inside are followed as the user made them.
check_folders_inside() {
  for part in files defaults; do
    [ -d "$WORK/$part" ] || continue
    (cd "$WORK/$part" && find . -mindepth 1 -type d | sed 's|^\./||')
  done | LC_ALL=C sort -u >"$WORK/folders.list"
  while IFS= read -r rel; do
    dest="$TARGET/$rel"
    { [ -e "$dest" ] || [ -L "$dest" ]; } || continue
    [ -L "$dest" ] || [ -d "$dest" ] || continue
    if ! resolved_inside "$dest/." >/dev/null; then
      refuse 3 "\"$dest\" is a symbolic link that leads outside \"${TARGET:-/}\"; nothing was installed (remove the link and start the installer again)"
    fi
  done <"$WORK/folders.list"
}

install_files() {
  check_folders_inside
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

# --- desktop files --------------------------------------------------------

# The XDG data home; a relative XDG_DATA_HOME is invalid and ignored.
data_home() {
  case "${XDG_DATA_HOME:-}" in
    /*) printf '%s\n' "${XDG_DATA_HOME%/}" ;;
    *) printf '%s\n' "$HOME/.local/share" ;;
  esac
}

# The desktop folder: QUILO_DESKTOP_DIR (as the launcher), else the XDG
# desktop folder from user-dirs.dirs, else ~/Desktop.
desktop_dir() {
  if [ -n "${QUILO_DESKTOP_DIR:-}" ]; then printf '%s\n' "${QUILO_DESKTOP_DIR%/}"; return; fi
  dd=""
  if command -v xdg-user-dir >/dev/null 2>&1; then dd=$(xdg-user-dir DESKTOP 2>/dev/null); fi
  # xdg-user-dir answers the home folder itself when no desktop is set up.
  if [ -z "$dd" ] || [ "$dd" = "$HOME" ] || [ "$dd" = "$HOME/" ]; then dd=$HOME/Desktop; fi
  printf '%s\n' "${dd%/}"
}

# exec_quote <path>: the path as one quoted argument of a desktop entry's
# Exec key. Inside the quotes \ " ` $ take a backslash; the whole value is
# then a string, whose own escape doubles every backslash; % is %%.
exec_quote() {
  printf '"%s"' "$(printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')"
}

# string_value <text>: a desktop entry string value (backslash doubled).
string_value() {
  printf '%s' "$1" | sed -e 's/\\/\\\\/g'
}

entry_text() {
  printf '[Desktop Entry]\n'
  printf 'Type=Application\n'
  printf 'Version=1.4\n'
  printf 'Name=Quillon Start Program\n'
  printf 'GenericName=Lottery Analysis Launcher\n'
  printf 'Comment=Start Quillon in DOSBox, read its guide and manual, get the latest lottery history\n'
  # GLib looks for the Exec key's program before it turns %% back into %,
  # so it finds no program whose path has a %: such a path goes to env as
  # its argument, where every desktop expands %% as it should.
  case "$TARGET" in
    *%*) printf 'Exec=env %s\n' "$(exec_quote "$TARGET/$PROGRAM")" ;;
    *) printf 'Exec=%s\n' "$(exec_quote "$TARGET/$PROGRAM")" ;;
  esac
  printf 'TryExec=%s\n' "$(string_value "$TARGET/$PROGRAM")"
  printf 'Path=%s\n' "$(string_value "$TARGET")"
  printf 'Icon=%s\n' "$APP_ID"
  # The launcher's X11 window class; under Wayland its app id is the entry's
  # own name, so desktops match the window to this entry either way.
  printf 'StartupWMClass=quilo\n'
  # The desktop shows that the program is starting until its window maps.
  printf 'StartupNotify=true\n'
  printf 'Terminal=false\n'
  printf 'Categories=Utility;\n'
  printf 'Keywords=Quillon;lottery;DOSBox;\n'
}

# missing_folders <folder> <root>: the folders from <root> (itself
# included) down to <folder> that do not exist yet, one a line, the topmost
# first.
missing_folders() {
  mf_dir=$1
  mf_list=""
  while [ ! -e "$mf_dir" ] && [ ! -L "$mf_dir" ]; do
    case "$mf_dir/" in "$2"/*) ;; *) break ;; esac
    mf_list="$mf_dir
$mf_list"
    mf_dir=$(dirname -- "$mf_dir")
  done
  printf '%s' "$mf_list"
}

# put_outside <source file> <destination> <mode> <kind>: puts a desktop file
# in place through a temporary file of its own (mktemp: another installer
# for another folder may write the same desktop files at the same time, and
# a name planted there is never written through), remembers it when it is
# new (for the rollback) and records it.
put_outside() {
  po_dir=$(dirname "$2")
  mkdir -p "$po_dir" 2>"$WORK/outside.err" || refuse_write "$po_dir"
  po_new=1
  [ -e "$2" ] && po_new=0
  po_tmp=$(mktemp "$po_dir/.$(basename "$2").XXXXXX" 2>"$WORK/outside.err") || refuse_write "$2"
  cat "$1" >"$po_tmp" 2>"$WORK/outside.err" && chmod "$3" "$po_tmp" &&
    mv -f "$po_tmp" "$2" 2>>"$WORK/outside.err" || { rm -f "$po_tmp"; refuse_write "$2"; }
  if [ "$po_new" = 1 ]; then
    NEW_OUTSIDE="$NEW_OUTSIDE
$2"
  fi
  record "$4" "$2"
  log "wrote $2"
}

refuse_write() {
  if disk_full "$WORK/outside.err"; then
    refuse 8 "not enough free space to write \"$1\""
  fi
  refuse 7 "cannot write \"$1\": $(head -n 1 "$WORK/outside.err")"
}

# The desktop entry, the icons (payload desktop/icons/<size>/<APP_ID>.png)
# and, when asked or installed before, the shortcut on the desktop.
install_desktop_files() {
  [ -n "${HOME:-}" ] || [ -n "${XDG_DATA_HOME:-}" ] || refuse 2 "no home folder (HOME is not set) for the desktop entry"
  dh=$(data_home)
  if [ -d "$WORK/desktop/icons" ]; then
    for icon in "$WORK"/desktop/icons/*/"$APP_ID".png; do
      [ -f "$icon" ] || continue
      size=$(basename "$(dirname "$icon")")
      # The folders of the icon theme made for it are recorded, so that
      # the uninstall removes them again once they are empty (and a failed
      # first install at once).
      made=$(missing_folders "$dh/icons/hicolor/$size/apps" "$dh/icons")
      while IFS= read -r f; do
        [ -n "$f" ] || continue
        printf 'iconfolder\t-\t%s\n' "$f" >>"$WORK/record"
        NEW_FOLDERS="$f
$NEW_FOLDERS"
      done <<EOF
$made
EOF
      put_outside "$icon" "$dh/icons/hicolor/$size/apps/$APP_ID.png" 644 icon
    done
  fi
  entry_text >"$WORK/entry.desktop" || refuse 7 "cannot write in \"$WORK\""
  put_outside "$WORK/entry.desktop" "$dh/applications/$APP_ID.desktop" 644 entry
  if [ "$WANT_SHORTCUT" = 1 ] || old_manifest_has shortcut; then
    put_outside "$WORK/entry.desktop" "$(desktop_dir)/$APP_ID.desktop" 755 shortcut
    # GNOME starts a desktop file only once it is marked trusted.
    if command -v gio >/dev/null 2>&1; then
      gio set "$(desktop_dir)/$APP_ID.desktop" metadata::trusted true >/dev/null 2>&1 || true
    fi
  fi
}

# --- the manifest ---------------------------------------------------------

old_manifest_has() {
  [ -f "$TARGET/$MANIFEST_NAME" ] && grep -q "^$1	" "$TARGET/$MANIFEST_NAME"
}

# The manifest: the lines recorded by this run, then the lines of an earlier
# manifest for paths this run did not touch whose file is still there (a
# default kept this time stays as the earlier run installed it). Written
# under a temporary name and renamed: it is the mark of a finished install.
write_manifest() {
  old="$TARGET/$MANIFEST_NAME"
  [ -f "$old" ] || old=/dev/null
  {
    printf '# quilo-setup %s: what the installer put in place (kind, SHA-256, path); --uninstall removes it\n' "$VERSION"
    [ -n "$CREATED" ] && printf 'folder\t-\t%s\n' "$TARGET"
    grep '^folder	' "$old" 2>/dev/null
    cat "$WORK/record"
    awk -F '\t' 'FNR == NR { seen[$3] = 1; next }
                 /^#/ || $1 == "folder" || ($3 in seen) { next }
                 { print }' "$WORK/record" "$old" |
      while IFS= read -r line; do
        p=${line##*	}
        case "$p" in /*) ;; *) p=$TARGET/$p ;; esac
        [ -e "$p" ] && printf '%s\n' "$line"
      done
  } >"$WORK/manifest" 2>"$WORK/outside.err" || refuse_write "$TARGET/$MANIFEST_NAME"
  mv -f "$WORK/manifest" "$TARGET/$MANIFEST_NAME" 2>"$WORK/outside.err" || refuse_write "$TARGET/$MANIFEST_NAME"
  COMMITTED=1
  log "wrote $TARGET/$MANIFEST_NAME"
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

# Installs the program files into a new or existing folder (an upgrade when
# a launcher is there), with the desktop files on a first install, and
# starts an upgraded launcher again.
install() {
  check_target
  had_launcher=0
  { [ -e "$TARGET/$PROGRAM" ] || [ -L "$TARGET/$PROGRAM" ]; } && had_launcher=1
  integrate=$WANT_INTEGRATION
  [ "$had_launcher" = 0 ] && integrate=1
  [ -f "$TARGET/$MANIFEST_NAME" ] && integrate=1
  if [ "$had_launcher" = 1 ]; then
    log "upgrade of ${TARGET:-/} to $VERSION started by: $SELF"
  else
    log "install of $VERSION into ${TARGET:-/} started by: $SELF"
  fi
  # Only the log has been touched so far.
  check_payload
  lock_target
  wait_for_launcher
  check_space
  unpack
  install_files
  if [ "$integrate" = 1 ]; then
    install_desktop_files
    write_manifest
  fi
  COMMITTED=1
  cleanup
  log "done"
  if [ "$had_launcher" = 1 ]; then
    start_launcher
  fi
  if [ "$integrate" = 1 ]; then
    say "installed in ${TARGET:-/}"
    say "start it from the applications menu (Quillon Start Program) or with: $(shell_quote "$TARGET/$PROGRAM")"
    say "remove it with: sh $(shell_quote "$SELF") --uninstall $(shell_quote "/dir=${TARGET:-/}")"
  fi
}

# resolved_inside <path>: the path with the links of its folder resolved,
# when that folder is the installation folder or lies inside it (whole path
# components); fails otherwise.
resolved_inside() {
  ri_dir=$(cd -- "$(dirname -- "$1")" 2>/dev/null && pwd -P) || return 1
  case "$ri_dir/" in "$TARGET"/*) ;; *) return 1 ;; esac
  printf '%s/%s\n' "$ri_dir" "$(basename -- "$1")"
}

# desktop_place <kind> <path>: true when path is exactly where install_desktop_files
# writes a desktop file of that kind (entry, icon or shortcut) or makes a
# folder of the icon theme (iconfolder).
desktop_place() {
  dp_home=$(data_home)
  case "$1" in
    entry) [ "$2" = "$dp_home/applications/$APP_ID.desktop" ] ;;
    shortcut) [ "$2" = "$(desktop_dir)/$APP_ID.desktop" ] ;;
    icon)
      dp_size=${2#"$dp_home/icons/hicolor/"}
      dp_size=${dp_size%"/apps/$APP_ID.png"}
      case "$dp_size" in '' | . | .. | */*) return 1 ;; esac
      [ "$2" = "$dp_home/icons/hicolor/$dp_size/apps/$APP_ID.png" ] ;;
    iconfolder)
      case "$2" in "$dp_home/icons" | "$dp_home/icons/hicolor") return 0 ;; esac
      case "$2" in "$dp_home/icons/hicolor/"*) ;; *) return 1 ;; esac
      dp_size=${2#"$dp_home/icons/hicolor/"}
      dp_size=${dp_size%/apps}
      case "$dp_size" in '' | . | .. | */*) return 1 ;; esac
      [ "$2" = "$dp_home/icons/hicolor/$dp_size" ] || [ "$2" = "$dp_home/icons/hicolor/$dp_size/apps" ] ;;
    *) return 1 ;;
  esac
}

# Removes what the manifest lists; everything else in the folder stays.
uninstall() {
  check_target
  log "uninstall from ${TARGET:-/} started by: $SELF"
  lock_target
  manifest="$TARGET/$MANIFEST_NAME"
  [ -f "$manifest" ] || refuse 9 "\"${TARGET:-/}\" holds no installation made by this installer ($MANIFEST_NAME is missing); nothing was removed"
  running=$(launcher_processes)
  [ -z "$running" ] || refuse 6 "the launcher $TARGET/$PROGRAM is running (process ${running% }); close it and start the uninstall again"
  # --purge deletes the user's files: never without a yes. With no
  # terminal to ask on, it refuses before anything is removed.
  if [ "$PURGE" = 1 ] && [ "$ASSUME_YES" = 0 ] && [ ! -t 0 ]; then
    refuse 10 "--purge removes your files and asks first, but there is no terminal to ask on; nothing was removed (add --yes to remove them without the question)"
  fi
  removed=0
  kept=""
  kept_defaults=""
  made_folder=""
  icon_folders=""
  # Descriptor 3: the loop's own commands may read standard input. Anyone
  # who can write the folder can write the manifest: an entry is removed
  # only where this installer puts such a file, and only when it is a
  # regular file; everything else is skipped and logged.
  while IFS='	' read -r kind sum path <&3; do
    case "$kind" in '' | '#'*) continue ;; esac
    case "$kind" in
      folder) made_folder=$path; continue ;;
      iconfolder)
        # Removed after the icons, deepest first, when empty.
        if desktop_place iconfolder "$path"; then
          icon_folders="$icon_folders
$path"
        else
          log "skipped $path (not where the installer makes a folder of icons)"
        fi
        continue ;;
      file | default)
        case "$path" in
          /* | '') log "skipped $path (not a path inside the folder)"; continue ;;
        esac
        case "/$path/" in */../*) log "skipped $path (outside the folder)"; continue ;; esac
        # The folders on the way may be links: the file goes only when its
        # folder, links resolved, is the installation folder or inside it,
        # and it goes by its name from inside that folder.
        case "$path" in */*) pdir=${path%/*} ;; *) pdir=. ;; esac
        if ! enter_folder "$pdir"; then
          cd /
          log "skipped $path (outside the folder)"
          continue
        fi
        file=./${path##*/} ;;
      entry | icon | shortcut)
        if ! desktop_place "$kind" "$path"; then
          log "skipped $path (not where the installer puts the $kind)"
          continue
        fi
        file=$path ;;
      *) log "skipped $path (unknown kind \"$kind\")"; continue ;;
    esac
    if [ -L "$file" ] || { [ -e "$file" ] && [ ! -f "$file" ]; }; then
      log "skipped $path (not a regular file)"
      continue
    fi
    [ -f "$file" ] || continue
    if [ "$kind" = default ] && [ "$(sha256sum <"$file" | cut -d ' ' -f 1)" != "$sum" ]; then
      log "kept $path (changed since it was installed)"
      kept="$kept $path"
      kept_defaults="$kept_defaults
$path"
      continue
    fi
    rm -f -- "$file" 2>/dev/null || { cd / && refuse 7 "cannot remove \"$path\""; }
    removed=$((removed + 1))
    log "removed $path"
    # Folders of the installation that are now empty go too.
    case "$kind" in
      file | default) remove_empty_folders ;;
    esac
    cd /
  done 3<"$manifest"
  cd /
  # The icon theme's folders this installer made go once empty (rmdir
  # removes nothing else, and no link), the deepest first.
  printf '%s\n' "$icon_folders" | awk 'NF { print length($0) "\t" $0 }' | sort -rn | cut -f 2- |
    while IFS= read -r f; do
      if rmdir -- "$f" 2>/dev/null; then log "removed the folder $f"; fi
    done
  rm -f "$manifest"
  log "removed $removed files; done"
  say "removed $removed files of the Quillon Start Program from ${TARGET:-/}"
  [ -n "$kept" ] && say "kept, as changed since installed:$kept"
  # The folder the install made goes when nothing but this log is left.
  if [ "$made_folder" = "$TARGET" ] &&
     [ -z "$(find "$TARGET" -mindepth 1 ! -name "$LOG_NAME" -print -quit)" ]; then
    rm -f "$LOG"
    rmdir "$TARGET" 2>/dev/null && say "removed the folder $TARGET"
    LOG=""
  fi
  [ "$PURGE" = 1 ] && purge
  report_kept
}

# --- what the uninstall keeps, and --purge --------------------------------

# The maker's shared folder, as the launcher names it: the common documents
# folder (QUILO_COMMON_DOCS_DIR, else the XDG data home) and "marrowby" in it.
# It holds the versions copy, the message log and the downloaded installers.
shared_folder() {
  if [ -n "${QUILO_COMMON_DOCS_DIR:-}" ]; then
    printf '%s/marrowby\n' "${QUILO_COMMON_DOCS_DIR%/}"
    return 0
  fi
  case "${XDG_DATA_HOME:-}" in /*) ;; *) [ -n "${HOME:-}" ] || return 1 ;; esac
  printf '%s/marrowby\n' "$(data_home)"
}

# enter_exact <folder>: enters the folder, the links of its parents resolved
# but the folder itself no link, and checks with pwd -P that it is that
# folder. Removals then name ./<name> from there, so a folder swapped for a
# link meanwhile can only lead them into itself.
enter_exact() {
  ee_parent=$(cd -P -- "$(dirname -- "$1")" 2>/dev/null && pwd -P) || return 1
  [ -d "$1" ] && [ ! -L "$1" ] || return 1
  cd -P -- "$1" 2>/dev/null || return 1
  [ "$(pwd -P)" = "${ee_parent%/}/$(basename -- "$1")" ] && return 0
  cd /
  return 1
}

# list_entry <folder> <./name>: one line of a list for the user: the path,
# a folder with its number of files.
list_entry() {
  if [ -d "$2" ] && [ ! -L "$2" ]; then
    le_count=$(find "$2" ! -type d | wc -l | tr -d ' ')
    le_files=files
    [ "$le_count" = 1 ] && le_files=file
    printf '    %s/%s/ (%s %s)\n' "${1%/}" "${2#./}" "$le_count" "$le_files"
  else
    printf '    %s/%s\n' "${1%/}" "${2#./}"
  fi
}

# Lists what is left in the installation folder and the shared folder, and
# how --purge would remove it.
report_kept() {
  rk_any=0
  if [ -d "$TARGET" ] && enter_exact "${TARGET:-/}" && ! folder_empty; then
    say "kept your files in ${TARGET:-/}:"
    for rk in ./* ./.[!.]* ./..?*; do
      { [ -e "$rk" ] || [ -L "$rk" ]; } && list_entry "$TARGET" "$rk"
    done
    rk_any=1
  fi
  cd /
  if rk_dir=$(shared_folder) && enter_exact "$rk_dir" && ! folder_empty; then
    say "kept the maker's shared folder $rk_dir (downloaded installers and records of the maker's programs):"
    for rk in ./* ./.[!.]* ./..?*; do
      { [ -e "$rk" ] || [ -L "$rk" ]; } && list_entry "$rk_dir" "$rk"
    done
    rk_any=1
  fi
  cd /
  if [ "$rk_any" = 1 ] && [ "$PURGE" = 0 ]; then
    say "remove them as well with: sh $(shell_quote "$SELF") --uninstall --purge $(shell_quote "/dir=${TARGET:-/}")"
  fi
}

# purge_entries <list|remove> <folder> <./name...>: lists or removes the
# entries of the working folder (the folder named, entered by enter_exact)
# that exist. rm -rf removes a link itself and never descends through one.
# The installer's log in the installation folder is left to purge, which
# removes it last.
purge_entries() {
  pe_mode=$1
  pe_dir=$2
  shift 2
  for pe in "$@"; do
    { [ -e "$pe" ] || [ -L "$pe" ]; } || continue
    case "$pe_mode" in
      list) list_entry "$pe_dir" "$pe"; PURGE_FOUND=1 ;;
      remove)
        [ "$pe_dir" = "$TARGET" ] && [ "$pe" = "./$LOG_NAME" ] && continue
        if rm -rf -- "$pe" 2>/dev/null && [ ! -e "$pe" ] && [ ! -L "$pe" ]; then
          log "removed ${pe_dir%/}/${pe#./} (--purge)"
        else
          log "cannot remove ${pe_dir%/}/${pe#./} (--purge)"
          PURGE_FAILED=1
        fi ;;
    esac
  done
}

# purge_pass <list|remove>: the user's files --purge removes. In the
# installation folder everything left when the install made the folder, else
# (the folder was there before: the DOS product's) only the start program's
# own: quilo.ini, quilo.log, messages/, the defaults changed since they were
# installed and the installer's log. In the maker's shared folder the start
# program's files: the versions copy, the message log, the downloaded
# installers and the installer's log there; other files and all folders
# there belong to the maker's other programs and stay.
purge_pass() {
  pp_mode=$1
  if [ -d "$TARGET" ] && enter_exact "${TARGET:-/}"; then
    if [ "$made_folder" = "$TARGET" ]; then
      purge_entries "$pp_mode" "$TARGET" ./* ./.[!.]* ./..?*
    else
      purge_entries "$pp_mode" "$TARGET" ./quilo.ini ./quilo.log ./messages
      # The changed defaults, one a line (names with blanks stay whole).
      pp_ifs=$IFS
      IFS='
'
      set -f
      # shellcheck disable=SC2086 # split at line breaks only, no globbing
      set -- $kept_defaults
      set +f
      IFS=$pp_ifs
      for pp in "$@"; do
        # The defaults lie in the folder itself; others are not touched.
        case "$pp" in */*) continue ;; esac
        purge_entries "$pp_mode" "$TARGET" "./$pp"
      done
      purge_entries "$pp_mode" "$TARGET" "./$LOG_NAME"
    fi
  fi
  cd /
  if pp_dir=$(shared_folder) && enter_exact "$pp_dir"; then
    for pp in ./mbvers.dat ./MBCommon.ini ./quilo-setup-*.run ./"$LOG_NAME"; do
      [ -d "$pp" ] && [ ! -L "$pp" ] && continue
      purge_entries "$pp_mode" "$pp_dir" "$pp"
    done
  fi
  cd /
}

# --purge: lists the user's files it removes, asks on the terminal unless
# --yes was given (without a terminal uninstall refused already), removes
# them, the installer's log last, and then the folders left empty: the
# installation folder when the install made it, and the shared folder.
purge() {
  PURGE_FOUND=0
  PURGE_FAILED=0
  say "--purge removes these files of yours for good:"
  purge_pass list
  if [ "$PURGE_FOUND" = 0 ]; then
    say "none are left"
    return 0
  fi
  if [ "$ASSUME_YES" = 0 ]; then
    printf 'quilo-setup %s: remove them? [y/N] ' "$VERSION"
    answer=""
    read -r answer || answer=""
    case "$answer" in
      [yY] | [yY][eE][sS]) ;;
      *)
        log "--purge: not confirmed; kept the user's files"
        say "nothing more was removed"
        return 0 ;;
    esac
  fi
  log "--purge: removing the user's files"
  purge_pass remove
  [ "$PURGE_FAILED" = 0 ] || refuse 7 "--purge could not remove every file (see $LOG)"
  if enter_exact "${TARGET:-/}"; then
    LOG=""
    rm -f -- "./$LOG_NAME"
  fi
  cd /
  # The folders go by their names from their parents, entered and checked.
  if [ "$made_folder" = "$TARGET" ] && enter_exact "${TARGET:-/}" && folder_empty &&
     enter_exact "$(dirname -- "$TARGET")" && rmdir -- "./$(basename -- "$TARGET")" 2>/dev/null; then
    say "removed the folder $TARGET"
  fi
  cd /
  pg_dir=$(shared_folder) || pg_dir=""
  if [ -n "$pg_dir" ] && enter_exact "$pg_dir" && folder_empty &&
     enter_exact "$(dirname -- "$pg_dir")" && rmdir -- "./$(basename -- "$pg_dir")" 2>/dev/null; then
    say "removed the folder $pg_dir"
  fi
  cd /
  say "removed your files"
}

main() {
  find_self
  log_beside_installer
  parse_arguments "$@"
  trap 'cleanup' EXIT
  trap 'rollback; cleanup; exit 130' INT
  trap 'rollback; cleanup; exit 143' TERM
  trap 'rollback; cleanup; exit 129' HUP
  case "$ACTION" in
    install) install ;;
    uninstall) uninstall ;;
  esac
  exit 0
}

main "$@"
exit 0
# The payload follows this line.
