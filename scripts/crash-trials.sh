#!/usr/bin/env bash
# Crash trials of the settings writes. Starts crash_writer (tests/crash),
# which writes quilo.ini, MBCommon.ini and dosbox.conf through the launcher's
# own calls, switching each between two known versions, and kills it with
# SIGKILL after a random delay, N times. After every kill each file must be
# byte for byte one of its two versions. Temporary files a killed write
# leaves behind (".<name>.tmp<pid>-<random>") are counted; the next write that
# changes the same file removes them, so after a last clean write of every
# file none may be left.
#
# Usage: crash-trials.sh N [crash_writer executable]
# (default build/debug/tests/crash_writer, built when missing). Prints one
# tally line; exits non-zero when a file was torn or a temporary file stayed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
trials=${1:?usage: crash-trials.sh N [crash_writer executable]}
writer=${2:-$root/build/debug/tests/crash_writer}
if [[ ! -x "$writer" ]]; then
  cmake --build "$root/build/debug" --target crash_writer >/dev/null
fi
# A killed sanitizer build has nothing to report; leak checks of the clean
# runs would only slow them.
export ASAN_OPTIONS=detect_leaks=0

work=$(mktemp -d)
pid=""
cleanup() {
  if [[ -n "$pid" ]]; then kill -KILL "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

dir="$work/qv"
ref="$work/versions"
mkdir -p "$dir" "$ref"
files=(quilo.ini MBCommon.ini dosbox.conf)

# The sample installation's files, and a shared settings file that another
# of the maker's programs has written to.
cp "$root/demo/quilo.ini" "$root/demo/dosbox.conf" "$dir/"
printf '[qvmenu]\r\nlastrun=46367\r\nwindow=0,0,800,600\r\n' >"$dir/MBCommon.ini"

# One clean run settles the keys every run writes; the next two give the
# two versions of each file.
"$writer" "$dir" once B
for v in A B; do
  "$writer" "$dir" once "$v"
  for f in "${files[@]}"; do cp "$dir/$f" "$ref/$f.$v"; done
done
# Each version holds its own values, so the two are told apart.
holds() { grep -aEq "^$2"$'\r?$' "$ref/$1"; }
holds dosbox.conf.A 'windowresolution=800x600' && holds dosbox.conf.B 'windowresolution=1280x960' &&
  holds quilo.ini.A 'dosboxsize=800x600' && holds quilo.ini.B 'dosboxsize=1280x960' &&
  holds MBCommon.ini.A 'crash1=[0-9]+,1,Summer draws' && holds MBCommon.ini.B 'crash1=[0-9]+,1,Club news' ||
  { echo "crash trials: the writer's versions do not hold their values"; exit 1; }

# Entries of the folder other than the three files: temporary files of
# killed writes (nothing else is ever made there).
strays() { find "$dir" -mindepth 1 -maxdepth 1 ! -name quilo.ini ! -name MBCommon.ini ! -name dosbox.conf | wc -l; }

# Kills land anywhere from the writer's start to some rounds later: the
# delays spread evenly over three times what a whole run takes.
t0=$(date +%s%N)
"$writer" "$dir" once B
span_ms=$(( ($(date +%s%N) - t0) * 3 / 1000000 + 1 ))

torn=0 seen=0 seen_trials=0 at_start=0 rounds=0
declare -A as_a=() as_b=()
for ((i = 1; i <= trials; i++)); do
  "$writer" "$dir" loop >"$work/rounds" 2>>"$work/writer.err" &
  pid=$!
  delay=$(( (RANDOM * 32768 + RANDOM) % span_ms ))
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  done_rounds=$(tail -n 1 "$work/rounds")
  if [[ -z "$done_rounds" ]]; then at_start=$((at_start + 1)); done_rounds=0; fi
  rounds=$((rounds + done_rounds))
  for f in "${files[@]}"; do
    if cmp -s "$dir/$f" "$ref/$f.A"; then
      as_a[$f]=$(( ${as_a[$f]:-0} + 1 ))
    elif cmp -s "$dir/$f" "$ref/$f.B"; then
      as_b[$f]=$(( ${as_b[$f]:-0} + 1 ))
    else
      torn=$((torn + 1))
      echo "trial $i: $f is neither version ($(wc -c <"$dir/$f" 2>/dev/null || echo missing) bytes)"
      # The next trial starts from a whole file again.
      cp "$ref/$f.B" "$dir/$f"
    fi
  done
  n=$(strays)
  seen=$((seen + n))
  ((n == 0)) || seen_trials=$((seen_trials + 1))
done

# A last clean write of every file removes what killed writes left. A write
# that would leave a file as it is does not touch it (nor its folder), so
# version B first: then the write of version A changes every file.
"$writer" "$dir" once B
"$writer" "$dir" once A
for f in "${files[@]}"; do
  cmp -s "$dir/$f" "$ref/$f.A" || { torn=$((torn + 1)); echo "the clean write left $f not as version A"; }
done
left=$(strays)
if ((left > 0)); then
  # Each file left, and what runs under its writer's process id now.
  find "$dir" -mindepth 1 -maxdepth 1 ! -name quilo.ini ! -name MBCommon.ini ! -name dosbox.conf -printf '%f\n' |
    while read -r name; do
      writer_pid=$(sed -n 's/.*\.tmp\([0-9]*\)-[0-9A-Za-z]*$/\1/p' <<<"$name")
      echo "left: $name (process $writer_pid: $(ps -o stat=,args= -p "$writer_pid" 2>/dev/null || echo 'gone'))"
    done
fi

echo "crash trials: $trials kills, $torn torn files, $left temporary files left after a clean write" \
  "($seen seen right after the kills, in $seen_trials trials);" \
  "$rounds rounds finished, $at_start kills before the first round ended;" \
  "versions found A/B: quilo.ini ${as_a[quilo.ini]:-0}/${as_b[quilo.ini]:-0}," \
  "MBCommon.ini ${as_a[MBCommon.ini]:-0}/${as_b[MBCommon.ini]:-0}," \
  "dosbox.conf ${as_a[dosbox.conf]:-0}/${as_b[dosbox.conf]:-0}"
((torn == 0 && left == 0))
