#!/usr/bin/env bash
# Serves the sample maker site for the launcher on this machine.
#
#   scripts/maker-site.sh [--watch PID] [--port N] [--build DIR] [--rate KIB]
#
# 1. builds quilo-publish, maker_site and the sample upgrade installer
#    quilo-setup-<version>.run (target quilo_setup_sample, tools/installer)
#    with the release preset, or in the build folder given with --build;
# 2. copies demo/site-src to build/demo-site/src, lays the built installer
#    into its installers/ folder, and publishes that copy into
#    build/demo-site/www (quilo-publish site, which signs the installer);
# 3. starts maker_site on 127.0.0.1 (a random free port unless --port), which
#    serves that folder over HTTPS with a certificate authority made at start
#    (with --rate, about KIB kibibytes a second, so a download can be watched);
# 4. writes build/demo-site/env and prints the same lines on standard output:
#
#      QUILO_MAKER_HOST=127.0.0.1:<port>
#      QUILO_CA_FILE=<repository>/build/demo-site/ca.pem
#      MAKER_SITE_PID=<pid of maker_site>
#
#    Load them into a run with:  set -a; . build/demo-site/env; set +a
#
# Lifetime of the server:
#   --watch PID  the script returns at once and the server runs in the
#                background until process PID ends (a watcher checks every
#                second), or until someone stops MAKER_SITE_PID. A run
#                command passes its own PID ($$) and, if it likes, also
#                kills MAKER_SITE_PID in its EXIT trap.
#   no --watch   the script stays in the foreground and stops the server on
#                Ctrl-C, SIGTERM or when the server ends.
# A server left over from an earlier run of this script (its PID is in
# build/demo-site/pid) is stopped first. Progress goes to standard error;
# the server's own output to build/demo-site/maker_site.log.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

WATCH=""
PORT=0
RATE=()
BUILD=""
while (($#)); do
  case "$1" in
    --watch) WATCH=${2:?--watch needs a PID}; shift 2 ;;
    --port) PORT=${2:?--port needs a number}; shift 2 ;;
    --rate) RATE=(--rate "${2:?--rate needs a number}"); shift 2 ;;
    --build) BUILD=${2:?--build needs a folder}; shift 2 ;;
    -h|--help) sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "maker-site.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
if [[ -n "$WATCH" ]] && ! kill -0 "$WATCH" 2>/dev/null; then
  echo "maker-site.sh: no process $WATCH to watch" >&2
  exit 2
fi

# 1. Build the two tools and the installer.
TARGETS=(quilo-publish maker_site quilo_setup_sample)
if [[ -z "$BUILD" ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target "${TARGETS[@]}" >&2
  BUILD="$ROOT/build/release"
else
  cmake --build "$BUILD" --target "${TARGETS[@]}" >&2
fi
PUBLISH="$BUILD/tools/publish/quilo-publish"
SERVER="$BUILD/tools/maker_site"
# The installer's version is the build's QUILO_SAMPLE_UPGRADE_VERSION.
SETUP_VERSION=$(sed -n 's/^QUILO_SAMPLE_UPGRADE_VERSION:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
SETUP="$BUILD/tools/installer/quilo-setup-$SETUP_VERSION.run"
if [[ -z "$SETUP_VERSION" || ! -f "$SETUP" ]]; then
  echo "maker-site.sh: the build made no sample installer ($SETUP)" >&2
  exit 1
fi

SITE="$ROOT/build/demo-site"
mkdir -p "$SITE"

# A server of an earlier run, if it is still ours and still running.
if [[ -f "$SITE/pid" ]]; then
  OLD=$(cat "$SITE/pid")
  if [[ -n "$OLD" ]] && tr '\0' ' ' < "/proc/$OLD/cmdline" 2>/dev/null | grep -q "maker_site $SITE/www"; then
    echo "maker-site.sh: stopping the earlier server (pid $OLD)" >&2
    kill "$OLD" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$OLD" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -f "$SITE/pid"
fi

# 2. Publish: the source as it is in the tree, plus the installer the build
# made; the source tree itself carries no installer.
rm -rf "$SITE/src"
cp -r "$ROOT/demo/site-src" "$SITE/src"
mkdir -p "$SITE/src/installers"
cp "$SETUP" "$SITE/src/installers/"
"$PUBLISH" site "$SITE/src" "$SITE/www" >&2

# 3. Serve.
rm -f "$SITE/env" "$SITE/ca.pem"
LOG="$SITE/maker_site.log"
"$SERVER" "$SITE/www" --port "$PORT" --ca-file "$SITE/ca.pem" "${RATE[@]}" >"$LOG" 2>&1 </dev/null &
SITE_PID=$!
echo "$SITE_PID" > "$SITE/pid"
HOST=""
for _ in $(seq 100); do
  HOST=$(head -n 1 "$LOG" 2>/dev/null || true)
  [[ "$HOST" == 127.0.0.1:* ]] && break
  HOST=""
  kill -0 "$SITE_PID" 2>/dev/null || break
  sleep 0.1
done
if [[ -z "$HOST" ]]; then
  echo "maker-site.sh: maker_site did not start:" >&2
  cat "$LOG" >&2
  kill "$SITE_PID" 2>/dev/null || true
  rm -f "$SITE/pid"
  exit 1
fi

# 4. Tell the run where the site is.
cat > "$SITE/env" <<EOF
QUILO_MAKER_HOST=$HOST
QUILO_CA_FILE=$SITE/ca.pem
MAKER_SITE_PID=$SITE_PID
EOF
echo "maker-site.sh: serving $SITE/www on https://$HOST (pid $SITE_PID)" >&2
cat "$SITE/env"

if [[ -n "$WATCH" ]]; then
  # The watcher holds none of the caller's output streams, so a caller that
  # reads this script's output is not kept waiting.
  (
    while kill -0 "$WATCH" 2>/dev/null && kill -0 "$SITE_PID" 2>/dev/null; do sleep 1; done
    kill "$SITE_PID" 2>/dev/null || true
    rm -f "$SITE/pid"
  ) </dev/null >/dev/null 2>&1 &
  disown
  exit 0
fi

stop() {
  trap - INT TERM EXIT
  kill "$SITE_PID" 2>/dev/null || true
  wait "$SITE_PID" 2>/dev/null || true
  rm -f "$SITE/pid"
  echo "maker-site.sh: stopped" >&2
}
trap stop INT TERM EXIT
wait "$SITE_PID" || true
