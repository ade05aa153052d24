#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything with warnings as errors and
# Debian's hardening flags, checks the formatting, runs every test and checks
# the two Debian packages made from that build; then runs the tests again
# under the sanitizers, with the fuzz targets' corpora; then builds for
# Windows, runs its tests under Wine and checks the zip made from that build.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake --preset ci
cmake --build --preset ci
tools/check-format.sh
tools/check-system-free.sh src/gui src/cli
QT_QPA_PLATFORM=offscreen ctest --preset ci --parallel 2

# The Debian packages, dupsweep-cli and the window's dupsweep, made from the
# same (hardened) build: lintian's word on them, and what dupsweep-cli pulls in.
rm -f build/ci/dupsweep_*.deb build/ci/dupsweep-cli_*.deb
cmake --build --preset ci --target package
tools/check-packages.sh build/ci

# The whole suite again under the address and undefined-behaviour sanitizers,
# built with clang, where the fuzz targets also replay their corpora.
cmake --preset asan
cmake --build --preset asan
QT_QPA_PLATFORM=offscreen ctest --preset asan --parallel 2

# The Windows build, cross-compiled with mingw-w64, and its engine tests
# under Wine in a fresh prefix.
cmake --preset windows
cmake --build --preset windows
rm -rf build/windows/wineprefix
ctest --preset windows --parallel 2

# The zip a Windows user downloads: one folder with the program, the README
# and the licence.
rm -f build/windows/dupsweep-cli-*-win64.zip
(cd build/windows && cpack)
zip=$(echo build/windows/dupsweep-cli-*-win64.zip)
unzip -l "$zip"
held=$(unzip -Z1 "$zip" | grep -v '/$' | sed 's|^[^/]*/||' | LC_ALL=C sort | tr '\n' ' ')
if [ "$held" != "LICENSE.txt README.md dupsweep-cli.exe " ]; then
  echo "the zip holds [$held], not the program, README.md and LICENSE.txt" >&2
  exit 1
fi
# Windows shows the version the program carries in its properties, and the
# README in the zip is the one written for Windows.
unpacked=$(mktemp -d)
unzip -q "$zip" -d "$unpacked"
version=$(basename "$zip" | sed 's/^dupsweep-cli-\(.*\)-win64\.zip$/\1/')
if ! strings -el "$unpacked"/*/dupsweep-cli.exe | grep -qx "$version"; then
  echo "dupsweep-cli.exe in the zip carries no version resource $version" >&2
  exit 1
fi
if ! grep -q '^# dupsweep-cli for Windows' "$unpacked"/*/README.md; then
  echo "the zip's README.md is not the one for Windows" >&2
  exit 1
fi
rm -rf "$unpacked"
