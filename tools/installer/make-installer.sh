#!/bin/sh
# Makes a self-extracting installer of the start program.
#
#   make-installer.sh <payload-folder> <version> <out-file>
#
# <payload-folder> holds
#   files/     the program files, laid out as in the installation folder
#              (files/quilo is the launcher); each replaces the file there;
#   defaults/  optional: files laid down only where the installation has no
#              file of that name (a first dosbox.conf, never over the user's);
#   desktop/   optional: icons/<size>/quillon-quilo.png, the icon of the
#              desktop entry, installed in the user's hicolor icon theme.
# <out-file> becomes setup-header.sh (beside this script) with the version,
# the payload's size, SHA-256 and offset and the size of the unpacked tar
# (for the installer's free-space check) filled in, followed by the payload:
# a gzip'd tar of files/, defaults/ and desktop/. It is written under a temporary name
# and renamed, so a failed run leaves no half installer behind.
set -eu

usage() {
  echo "usage: make-installer.sh <payload-folder> <version> <out-file>" >&2
  exit 2
}
[ $# -eq 3 ] || usage
SRC=$1
VERSION=$2
OUT=$3
HERE=$(cd "$(dirname "$0")" && pwd)
HEADER="$HERE/setup-header.sh"

case "$VERSION" in
  '' | *[!0-9.]* | .* | *. | *..*)
    echo "make-installer.sh: \"$VERSION\" is not a version such as 3.57.0.1" >&2
    exit 2 ;;
esac
if [ ! -d "$SRC/files" ]; then
  echo "make-installer.sh: \"$SRC\" has no files/ folder" >&2
  exit 1
fi
if [ ! -f "$HEADER" ]; then
  echo "make-installer.sh: $HEADER is missing" >&2
  exit 1
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/make-installer.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# The payload, the same bytes for the same files: names sorted, no owner
# names, no time stamp in the gzip header.
parts=files
[ -d "$SRC/defaults" ] && parts="$parts defaults"
[ -d "$SRC/desktop" ] && parts="$parts desktop"
# shellcheck disable=SC2086 # parts is a list of fixed words
tar -cf "$WORK/payload.tar" --sort=name --owner=0 --group=0 --numeric-owner -C "$SRC" $parts
UNPACKED=$(wc -c <"$WORK/payload.tar" | tr -d ' ')
gzip -9n <"$WORK/payload.tar" >"$WORK/payload.tar.gz"
SIZE=$(wc -c <"$WORK/payload.tar.gz" | tr -d ' ')
SHA=$(sha256sum "$WORK/payload.tar.gz" | cut -d ' ' -f 1)

# The offset is the header's own length, which depends on how many digits
# the offset has: fill it in until it stops changing (two rounds at most).
OFFSET=0
while :; do
  sed -e "s/@VERSION@/$VERSION/g" -e "s/@PAYLOAD_SIZE@/$SIZE/" \
      -e "s/@PAYLOAD_SHA256@/$SHA/" -e "s/@PAYLOAD_OFFSET@/$OFFSET/" \
      -e "s/@UNPACKED_SIZE@/$UNPACKED/" \
      "$HEADER" >"$WORK/header"
  LEN=$(wc -c <"$WORK/header" | tr -d ' ')
  [ "$LEN" -eq "$OFFSET" ] && break
  OFFSET=$LEN
done

mkdir -p "$(dirname "$OUT")"
cat "$WORK/header" "$WORK/payload.tar.gz" >"$OUT.part"
chmod 755 "$OUT.part"
mv -f "$OUT.part" "$OUT"
echo "make-installer.sh: $OUT ($VERSION, payload $SIZE bytes)" >&2
