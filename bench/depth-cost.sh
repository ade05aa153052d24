#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What depth costs: one `find -r` over a tree N folders deep (a copy at its
# top and one at its bottom) against one over N folders side by side, for
# each N given. Prints the seconds and the peak resident memory of each run,
# and both per folder. The trees are made with dupsweep-makedeep in a scratch
# folder under $TMPDIR (or /tmp) and removed at the end.
#
#   bench/depth-cost.sh [--build DIR] [--runs R] [--stack KIB] [--files N] N...
#
# --stack and --files run each pass under `ulimit -s` and `ulimit -n`.
# Medians of R runs (default 3).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build-perf"
runs=3
stack=""
files=""
sizes=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --stack) stack=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000)
[ -x /usr/bin/time ] || { echo "depth-cost.sh: needs GNU time (Debian package time)" >&2; exit 1; }
cli="$build/src/cli/dupsweep-cli"
makedeep="$build/bench/dupsweep-makedeep"
work=$(mktemp -d "${TMPDIR:-/tmp}/dupsweep-depth.XXXXXX")
# rm walks a tree of any depth by its handles.
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "| tree | folders | seconds | per folder | peak MiB | KiB per folder | pair found |"
echo "|---|---|---|---|---|---|---|"
for n in "${sizes[@]}"; do
  for shape in flat deep; do
    tree="$work/$shape$n"
    "$makedeep" "--$shape" "$n" "$tree"
    secs=()
    peaks=()
    found=yes
    for ((r = 0; r < runs; r++)); do
      (
        [ -z "$stack" ] || ulimit -s "$stack"
        [ -z "$files" ] || ulimit -n "$files"
        /usr/bin/time -f '%e %M' -o "$work/time" "$cli" find -r -0 "$tree" >"$work/out" 2>"$work/err"
      ) || true
      read -r s m <"$work/time"
      secs+=("$s")
      peaks+=("$m")
      [ -s "$work/out" ] || found=no # one copy of the pair is listed
    done
    s=$(printf '%s\n' "${secs[@]}" | median)
    m=$(printf '%s\n' "${peaks[@]}" | median)
    awk -v shape="$shape" -v n="$n" -v s="$s" -v m="$m" -v found="$found" 'BEGIN {
      printf "| %s | %d | %.2f | %.1f us | %.1f | %.2f | %s |\n",
             shape, n, s, s * 1e6 / n, m / 1024, m / n, found }'
    rm -rf "$tree"
  done
done
