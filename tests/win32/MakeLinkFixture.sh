#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Links for the Windows tests, made from the Linux side: Wine makes neither
# junctions nor symbolic links, but shows a Linux symlink as a reparse point.
# FOLDER/real/inside.txt, FOLDER/folder-link -> real, FOLDER/file-link.txt -> real/inside.txt
set -eu
folder=$1
rm -rf "$folder"
mkdir -p "$folder/real"
printf 'the same bytes\n' > "$folder/real/inside.txt"
printf 'the same bytes\n' > "$folder/outside.txt"
ln -s real "$folder/folder-link"
ln -s real/inside.txt "$folder/file-link.txt"
