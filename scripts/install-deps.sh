#!/usr/bin/env bash
# Installs what building and testing Mirelo needs, from Debian's packages.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev libhwy-dev zlib1g-dev
  qt6-base-dev qt6-wayland qt6-image-formats-plugins libgl-dev libgl1-mesa-dri
  xvfb xauth openbox xdotool wmctrl x11-utils imagemagick fonts-dejavu-core python3
  # the headless Wayland compositor and its screenshooter (scripts/with-wayland.sh)
  weston
  # FFmpeg's libraries, which export/ writes the animations with (H.264 by
  # libx264 and VP9 by libvpx, which Debian's libavcodec carries)
  libavcodec-dev libavformat-dev libavfilter-dev libswscale-dev libavutil-dev
  # what the GUI tests read the viewer's copied view from the clipboard with
  xclip
  # the numpy peer of the converged renderer's benchmark (bench/shift_and_sum.py)
  python3-numpy
  # the comma-decimal locales the locale tests run the viewer in, and the
  # bash-completion that the completion test loads ours into
  locales-all bash-completion
  # what the install tests check the desktop files, manual pages and package with
  desktop-file-utils shared-mime-info xdg-utils libfile-mimeinfo-perl dpkg-dev groff-base lintian
  # what cpack -G DEB needs to tell the programs from the other files
  file
  # the HDF5 and MATLAB v7.3 importer, and h5py that its tests write such files with
  libhdf5-dev python3-h5py
  # what scripts/fuzz.sh builds the fuzzers with
  clang libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
