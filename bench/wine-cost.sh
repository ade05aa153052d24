#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a pass of the Windows build costs under Wine: `wine dupsweep-cli.exe
# find -r` against `wine cmd /c dir /s /b` over the same tree, and beside it
# the Linux build's `find -r` against `find`, for trees of N small files in
# folders of 50 (20 such folders to a group folder). Most sizes repeat:
# file i holds its number padded to 100 + i % 97 bytes, so every size is
# shared by a hundredth of the tree with other content, and every tenth file
# is a copy of the one before it (listed). Every file thus shares its size,
# and each is looked at and read.
#
#   bench/wine-cost.sh [--build DIR] [--base DIR] [--linux DIR] [--runs R] N...
#
# --build is the Windows build (default build/w), --base another one (say,
# of the commit before a change), run in turn with it, --linux the Linux
# build (default build/perf; none when it has no dupsweep-cli); their paths
# hold no blanks. Each command
# runs once to warm the caches, then R rounds (default 3) run every one in
# turn; the table gives medians and ratios, and a word when the base lists
# other files than this build. The trees and a Wine prefix
# (unless WINEPREFIX is set) are made in a scratch folder under $TMPDIR (or
# /tmp) and removed at the end.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build/w"
linux="$here/../build/perf"
base=""
runs=3
sizes=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --base) base=$2; shift 2 ;;
    --linux) linux=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -h|--help) sed -n '2,23p' "$0"; exit 0 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 5000 20000)
exe="$build/src/cli/dupsweep-cli.exe"
[ -f "$exe" ] || { echo "wine-cost.sh: no $exe" >&2; exit 1; }
[ -z "$base" ] || [ -f "$base/src/cli/dupsweep-cli.exe" ] ||
  { echo "wine-cost.sh: no dupsweep-cli.exe in $base" >&2; exit 1; }
native="$linux/src/cli/dupsweep-cli"
[ -x "$native" ] || native=""

work=$(mktemp -d "${TMPDIR:-/tmp}/dupsweep-wine.XXXXXX")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'rm -rf "$work"' EXIT
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX="$work/prefix"
  mkdir "$WINEPREFIX"
  # One server for every run, as a user's session has: each run pays its
  # own process start only.
  wineserver -p
  trap 'wineserver -k || true; rm -rf "$work"' EXIT
  wineboot -i >/dev/null 2>&1
fi

# The tree described above, written by one awk.
make_tree() {
  local n=$1 tree=$2
  awk -v n="$n" -v tree="$tree" 'BEGIN {
    for (i = 0; i < n; i += 50) {
      folder = sprintf("%s/g%03d/d%05d", tree, int(i / 1000), int(i / 50))
      system("mkdir -p " folder)
      for (j = i; j < i + 50 && j < n; j++) {
        k = (j % 10 == 9) ? j - 1 : j
        text = sprintf("file %d ", k)
        while (length(text) < 100 + k % 97)
          text = text "x"
        path = sprintf("%s/f%05d", folder, j)
        printf "%s", text > path
        close(path)
      }
    }
  }'
}

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Seconds one command takes, its output kept in $work/out.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >"$work/out" 2>/dev/null || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "| files | dupsweep.exe | cmd /c dir /s /b | ratio | base .exe | base ratio | Linux find -r | find | ratio |"
echo "|---|---|---|---|---|---|---|---|---|"
for n in "${sizes[@]}"; do
  tree="$work/t$n"
  make_tree "$n" "$tree"
  wtree=$(windows_path "$tree")
  declare -A commands=(
    [exe]="wine $exe find -r $wtree"
    [dir]="wine cmd /c dir /s /b $wtree"
  )
  [ -z "$base" ] || commands[base]="wine $base/src/cli/dupsweep-cli.exe find -r $wtree"
  [ -z "$native" ] || commands[linux]="$native find -r $tree"
  commands[find]="find $tree"
  declare -A times=()
  for name in "${!commands[@]}"; do
    read -ra command <<<"${commands[$name]}"
    seconds "${command[@]}" >/dev/null
    mv "$work/out" "$work/list.$name"
    times[$name]=""
  done
  for ((r = 0; r < runs; r++)); do
    for name in "${!commands[@]}"; do
      read -ra command <<<"${commands[$name]}"
      times[$name]+="$(seconds "${command[@]}")"$'\n'
    done
  done
  declare -A med=()
  for name in "${!times[@]}"; do
    med[$name]=$(printf '%s' "${times[$name]}" | median)
  done
  awk -v n="$n" -v exe="${med[exe]}" -v dir="${med[dir]}" -v base="${med[base]:-}" \
      -v linux="${med[linux]:-}" -v find="${med[find]}" 'BEGIN {
    cell = "| %s | %.3f s | %.3f s | %.2f |"
    printf cell, n, exe, dir, exe / dir
    if (base != "") printf " %.3f s | %.2f |", base, base / dir; else printf " | |"
    if (linux != "") printf " %.3f s | %.4f s | %.2f |\n", linux, find, linux / find
    else printf " | %.4f s | |\n", find
  }'
  if [ -n "$base" ] && ! cmp -s "$work/list.exe" "$work/list.base"; then
    echo "wine-cost.sh: $n files: this build and the base list different files" >&2
  fi
  [ -s "$work/list.exe" ] || echo "wine-cost.sh: $n files: nothing listed" >&2
  unset commands times med
  rm -rf "$tree"
done
