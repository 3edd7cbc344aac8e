#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the
# launcher needs. Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config
  # compiler cache shared by the project's work trees (used when present)
  ccache
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libcurl4-openssl-dev zlib1g-dev libssl-dev
  # loaded and decoded ahead of the first window: the font configuration
  # and the backdrop picture
  libfontconfig-dev libpng-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  # the fuzz targets (preset "fuzz", scripts/fuzz.sh): clang with libFuzzer
  clang libclang-rt-14-dev
  # the FTP server of the transport tests; the curl tool the download bench compares with
  python3-pyftpdlib curl
  # the desktop test holds its closed port with a few lines of Python
  python3
  # fonts the program and its tests use: Tahoma from the wine fonts; DejaVu
  # Sans as the fallback face and DejaVu Sans Mono as the fixed-pitch face of
  # the text viewer
  fonts-wine fonts-dejavu-core fontconfig
  # the start-up benchmark's desktop-like runs (bench/startup.sh SESSION_BUS=1):
  # a session bus of their own with the accessibility bus launcher on it
  dbus-daemon dbus-bin at-spi2-core
  # the sample run without a display, and its screenshot
  xvfb xauth x11-utils xdotool imagemagick
  # the window manager the caption and frame checks run under
  openbox
  # the desktop's default handlers (documents, URLs)
  xdg-utils
  # the installer's desktop entry is checked with desktop-file-validate and
  # started with GLib's gio, as a desktop starts it
  desktop-file-utils libglib2.0-bin
  # the DOS product's host: "Start Quillon" runs the sample's DOS menu in it
  dosbox
  # a look at the launcher under Wayland: Qt's wayland platform and a
  # compositor that runs inside the virtual X display (scripts/wayland-look.sh)
  qt6-wayland weston
  # a dark desktop theme as GNOME and others give it to Qt programs
  # (QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark), for the look under it
  qt6-gtk-platformtheme
  # X11 programs under Weston (XWayland), where the launcher runs on Qt's
  # X11 platform inside a Wayland session
  xwayland
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
