#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages that building and testing dupsweep need,
# only those that are missing. Run as root (or with sudo available).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libicu-dev libcli11-dev
  libxxhash-dev libsqlite3-dev   # the content digest and the index kept between runs
  qt6-base-dev qt6-qpa-plugins
  qt6-tools-dev qt6-l10n-tools   # the window's catalogues: lupdate, and lrelease at build time
  qt6-translations-l10n          # Qt's own boxes and dialogs in the window's language
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-format
  clang libclang-rt-14-dev
  nlohmann-json3-dev scdoc gzip
  dpkg-dev file lintian   # dpkg-buildflags gives the hardening flags
  appstream desktop-file-utils systemd man-db
  bash-completion zsh fish
  g++-mingw-w64-x86-64-posix googletest wine wine64 unzip
  btrfs-progs e2fsprogs   # a Btrfs image for the clones; filefrag shows their shared blocks
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
