#!/usr/bin/env bash
# Regenerates the rich-text fixtures of the message reader's tests from the
# sources in src/: LibreOffice converts the HTML documents to RTF, pandoc
# the Markdown one; two WordPad documents in code pages of their own are
# written as WordPad writes them. For every fixture, LibreOffice's own text
# export (UTF-8) is kept beside it as the text the reader must give
# (tests/core/RtfFixtures_test.cpp compares them word by word), and its
# rendering of the first page goes to build/rtf-fixtures/ for comparing
# with the message viewer's (tools/rtfview): when rtfview is built
# (RTFVIEW, default build/debug/tools/rtfview), the two renderings of a few
# fixtures are put side by side in docs/screenshots/.
#
# LibreOffice and pandoc are big, and only this script needs them: it
# installs them itself (Debian packages) when they are missing, instead of
# the project's setup script, so that CI does not pay for them.
set -euo pipefail
cd "$(dirname "$0")"
here=$(pwd)
out="$here/../../../build/rtf-fixtures"
mkdir -p "$out"

if ! command -v soffice >/dev/null || ! command -v pandoc >/dev/null || ! command -v pdftoppm >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    libreoffice-writer-nogui pandoc poppler-utils >/dev/null
fi

# LibreOffice keeps its profile here, not in the user's home.
profile="-env:UserInstallation=file://$out/profile"
office() { soffice "$profile" --headless "$@" >/dev/null 2>&1; }

for f in src/*.html; do
  office --infilter="HTML (StarWriter)" --convert-to rtf --outdir "$here" "$f"
done
pandoc -s src/lists.md -o lists.rtf

# WordPad's documents in a Cyrillic and a Chinese code page.
cat > wordpad_1251.rtf <<'RTF'
{\rtf1\ansi\ansicpg1251\deff0\nouicompat\deflang1049{\fonttbl{\f0\fnil\fcharset204 Calibri;}}
{\*\generator Riched20 10.0.19041}\viewkind4\uc1 
\pard\sa200\sl276\slmult1\f0\fs22\lang25 \'cf\'f0\'e8\'e2\'e5\'f2, \'ec\'e8\'f0!\par
\'cd\'ee\'e2\'e0\'ff \'e2\'e5\'f0\'f1\'e8\'ff.\par
}
RTF
cat > wordpad_gb2312.rtf <<'RTF'
{\rtf1\ansi\ansicpg936\deff0\nouicompat\deflang1033\deflangfe2052{\fonttbl{\f0\fnil\fcharset134 \'cb\'ce\'cc\'e5;}}
{\*\generator Riched20 10.0.19041}\viewkind4\uc1 
\pard\sa200\sl276\slmult1\f0\fs22\lang2052 \'d6\'d0\'ce\'c4\'d0\'c2\'ce\'c5 news\par
}
RTF

for f in *.rtf; do
  office --convert-to "txt:Text (encoded):UTF8" --outdir "$here" "$f"
  office --convert-to pdf --outdir "$out" "$f"
  pdftoppm -png -r 96 -f 1 -l 1 -singlefile "$out/${f%.rtf}.pdf" "$out/${f%.rtf}-libreoffice"
done
ls -l "$here"/*.rtf "$here"/*.txt

rtfview="${RTFVIEW:-$here/../../../build/debug/tools/rtfview}"
if [[ -x "$rtfview" ]]; then
  shots="$here/../../../docs/screenshots"
  for f in scripts table; do
    "$rtfview" "$f.rtf" "$out/$f-viewer.png"
    # LibreOffice's page cut to the viewer's height, the viewer on the right.
    convert "$out/$f-libreoffice.png" -crop 640x438+40+25 +repage "$out/$f-libreoffice-top.png"
    convert "$out/$f-libreoffice-top.png" -bordercolor grey60 -border 1 \
      "$out/$f-viewer.png" -bordercolor grey60 -border 1 +append -strip -colors 256 \
      "PNG8:$shots/message-$f-side-by-side.png"
  done
  ls -l "$shots"/message-*-side-by-side.png
fi
