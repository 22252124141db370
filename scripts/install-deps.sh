#!/usr/bin/env bash
# Installs the Debian packages this project builds, tests and runs with.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  libudev-dev
  nlohmann-json3-dev
  # the EQ fit's search (NLopt, C interface; pkg-config nlopt)
  libnlopt-dev libnlopt-cxx-dev
  # vqm7740ctl render: WAV files in and out (pkg-config sndfile)
  libsndfile1-dev
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-svg-dev libqt6svg6 libqt6opengl6-dev
  qt6-qpa-plugins libgl-dev
  xvfb xauth
  # the native Wayland runs: a headless compositor and Qt's Wayland platform plugin
  weston qt6-wayland
  fonts-dejavu-core
  locales
  file desktop-file-utils appstream
  lintian
  # make_bassman_pictures.py: ImageMagick renders its SVG through rsvg-convert
  imagemagick librsvg2-bin
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The number-format tests check that a comma-decimal locale changes nothing.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "note: de_DE.UTF-8 locale not available"
fi
