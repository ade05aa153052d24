#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A link for the Windows tests, made from the Linux side: Wine makes neither
# junctions nor symbolic links, but shows a Linux symlink to a folder as a
# reparse point (one to a file it shows as an ordinary file).
# FOLDER/real/inside.txt, FOLDER/outside.txt, FOLDER/folder-link -> real
set -eu
folder=$1
rm -rf "$folder"
mkdir -p "$folder/real"
printf 'the same bytes\n' > "$folder/real/inside.txt"
printf 'the same bytes\n' > "$folder/outside.txt"
ln -s real "$folder/folder-link"
