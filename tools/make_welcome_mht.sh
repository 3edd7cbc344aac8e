#!/bin/bash
# make_welcome_mht.sh: builds demo/tips/welcome.mht, the welcome page of the
# tip pane, as a MIME web archive (multipart/related, RFC 2557): an HTML part
# in quoted-printable and the application icon as a base64 PNG part that the
# HTML refers to by its Content-Location.
#
# Usage: tools/make_welcome_mht.sh [repository root]
# Needs bash, awk and base64 (coreutils). Lines end in CR LF, as MIME asks.
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
logo="$root/resources/images/quilo.png"
out="$root/demo/tips/welcome.mht"
boundary="----=_QuillonPart_000_0001_3560004"

if [ ! -f "$logo" ]; then
    echo "make_welcome_mht.sh: $logo is missing; run make_assets first" >&2
    exit 1
fi

# The page. Plain ASCII; the encoder below turns "=" into "=3D" and breaks
# long lines with soft line breaks.
html() {
    cat <<'HTML'
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=windows-1252">
<title>Welcome to Quillon</title>
</head>
<body bgcolor="#FFFDF6" text="#1E1E24" style="font-family: Tahoma, Verdana, Arial, sans-serif; font-size: 13px; font-weight: normal;">
<table width="100%" cellspacing="0" cellpadding="3" bgcolor="#800000"><tr>
<td><font color="#FFCC33" style="font-size: 10px;"><b>WELCOME</b></font></td>
</tr></table>
<table cellspacing="0" cellpadding="0" style="margin-top: 10px;"><tr>
<td valign="middle"><img src="welcome_files/logo.png" width="48" height="48" alt="Quillon"></td>
<td valign="middle" style="padding-left: 8px;"><p style="color: #800000; font-size: 16px; font-weight: bold; margin: 0px;">Welcome to Quillon&trade;</p></td>
</tr></table>
<p style="line-height: 125%; margin-top: 10px; margin-bottom: 9px;">Thank you for choosing Quillon. This Start Program is your way in to everything Quillon offers: the program itself, the guides, fresh lottery history and our web site.</p>
<p style="line-height: 125%; margin-top: 0px; margin-bottom: 9px;">New here? Click <b>View Quick Start Guide</b> first. It takes five minutes and needs no Internet connection.</p>
<p style="line-height: 125%; margin-top: 0px; margin-bottom: 9px;">Good luck with your numbers!<br><i>The Marrowby team</i><br><a href="https://www.marrowby.com/">www.marrowby.com</a></p>
</body>
</html>
HTML
}

# Quoted-printable (RFC 2045): "=" and bytes outside printable ASCII become
# =XX, a blank at a line end is encoded, and lines longer than 76 characters
# are split with soft line breaks ("=" at the end) never inside an =XX.
qp_encode() {
    LC_ALL=C awk '
    BEGIN { for (i = 0; i < 256; i++) ord[sprintf("%c", i)] = i }
    {
        line = $0; enc = ""
        n = length(line)
        for (i = 1; i <= n; i++) {
            c = substr(line, i, 1); o = ord[c]
            if (c == "=" || o < 32 || o > 126 || ((c == " " || c == "\t") && i == n))
                enc = enc sprintf("=%02X", o)
            else
                enc = enc c
        }
        while (length(enc) > 76) {
            cut = 75
            if (substr(enc, cut, 1) == "=") cut = cut - 1
            else if (substr(enc, cut - 1, 1) == "=") cut = cut - 2
            printf "%s=\r\n", substr(enc, 1, cut)
            enc = substr(enc, cut + 1)
        }
        printf "%s\r\n", enc
    }'
}

crlf() { printf '%s\r\n' "$@"; }

{
    crlf "From: Marrowby <support@marrowby.com>" \
         "Subject: Welcome to Quillon" \
         "Date: Tue, 1 Dec 2026 09:00:00 -0500" \
         "MIME-Version: 1.0" \
         "Content-Type: multipart/related;" \
         "	type=\"text/html\";" \
         "	boundary=\"$boundary\"" \
         "" \
         "This is a multi-part message in MIME format." \
         "" \
         "--$boundary" \
         "Content-Type: text/html;" \
         "	charset=\"windows-1252\"" \
         "Content-Transfer-Encoding: quoted-printable" \
         "Content-Location: welcome.htm" \
         ""
    html | qp_encode
    crlf "" \
         "--$boundary" \
         "Content-Type: image/png" \
         "Content-Transfer-Encoding: base64" \
         "Content-Location: welcome_files/logo.png" \
         ""
    base64 -w 76 "$logo" | sed 's/$/\r/'
    crlf "" "--$boundary--"
} > "$out.tmp"
mv "$out.tmp" "$out"
echo "wrote $out"
