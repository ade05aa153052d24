#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A Btrfs file system of the tests' own, where files can share blocks (ext4
# and tmpfs cannot, and mkfs.xfs refuses an image this small): a 128 MiB
# sparse image in FOLDER, loop-mounted at FOLDER/mnt.
#   BtrfsImage.sh mount FOLDER    makes and mounts it; where the machine allows
#                                 no loop mount, exits 77 (skipped) and leaves
#                                 the reason in FOLDER/why for the tests
#   BtrfsImage.sh unmount FOLDER  takes it away again
# Mounted noatime: the search reads every file, and the tests check that a
# clone carries its copy's times, not the time of that read.
set -uo pipefail
action=${1:?}
folder=${2:?}
mnt=$folder/mnt

unmount() {
  if mountpoint -q "$mnt"; then
    umount "$mnt" || { echo "cannot unmount $mnt" >&2; exit 1; }
  fi
  rm -rf "$folder"
}

skip() {
  echo "$1" >"$folder/why"
  echo "skipped: $1"
  exit 77
}

case $action in
mount)
  unmount # one a killed run left behind
  mkdir -p "$mnt"
  [ "$(id -u)" -eq 0 ] || skip "loop mounts need root, and this run is not root's"
  command -v mkfs.btrfs >/dev/null || skip "no mkfs.btrfs here (btrfs-progs)"
  truncate -s 128M "$folder/image" || skip "no room for the image in $folder"
  made=$(mkfs.btrfs -q "$folder/image" 2>&1) || skip "mkfs.btrfs failed: $made"
  mounted=$(mount -o loop,noatime "$folder/image" "$mnt" 2>&1) ||
    skip "this machine allows no loop mount: $mounted"
  echo "Btrfs mounted at $mnt"
  ;;
unmount)
  unmount
  ;;
*)
  echo "usage: $0 mount|unmount FOLDER" >&2
  exit 2
  ;;
esac
