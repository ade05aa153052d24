#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the content index saves on a tree already cleaned of its copies.
#
#   bench/index-cost.sh [--build DIR] [--base DIR] [--runs N] [--cold] [--copies N] [--no-strace] TREE
#
# TREE should hold no copies (dupsweep-maketree --copies 0). In each of
# --runs N rounds (default 5), one after the other:
#   no-index  dupsweep-cli find -r --no-index TREE
#   first     the same with a new, empty index (a first pass that fills it)
#   repeat    the same with an index a pass over TREE filled before the rounds
#   noread    dupsweep-bench-noread TREE: the same build's pass with content
#             reads switched off (scan, sizes, order; no content phase)
#   find      find TREE -type f -printf '%s %i %T@ %C@\n'
# With --base DIR (a build of another commit, with the benchmarks) its
# no-index, first and repeat runs (on an index of its own) join each round.
# With --cold the page cache is dropped (root) before every run. Prints the
# median seconds, CPU seconds (user and system) and peak resident memory of
# each, the ratios, and what `watch` with 5-minute passes would spend in CPU
# seconds an hour, without and with the index. Then, once:
# the files below TREE that a repeat pass opens (strace), and, after --copies
# N (default 100) copies of files of TREE were dropped into it, the files the
# next pass opens; the copies are removed again at the end (--no-strace: not).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build-perf"
base=
runs=5
cold=0
copies=100
count_opens=1
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --base) base=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --cold) cold=1; shift ;;
    --copies) copies=$2; shift 2 ;;
    --no-strace) count_opens=0; shift ;;
    -h|--help) sed -n '2,25p' "$0"; exit 0 ;;
    -*) echo "index-cost.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || { echo "index-cost.sh: name one TREE" >&2; exit 2; }
tree=$(cd "$1" && pwd)
cli="$build/src/cli/dupsweep-cli"
noread="$build/bench/dupsweep-bench-noread"
if [ "$cold" = 1 ] && [ ! -w /proc/sys/vm/drop_caches ]; then
  echo "index-cost.sh: cold runs need root" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/dupsweep-index-cost.XXXXXX")
trap 'rm -rf "$work"' EXIT
filled="$work/filled.sqlite"
kinds="no-index first repeat noread find"
[ -n "$base" ] && kinds="$kinds base-no-index base-first base-repeat"

drop() { [ "$cold" = 1 ] && { sync; echo 3 > /proc/sys/vm/drop_caches; } || true; }

# Seconds and peak KiB of one run, appended to $work/KIND.
measure() { # KIND COMMAND...
  local kind=$1; shift
  drop
  /usr/bin/time -f '%e %M %U %S' -o "$work/one" "$@" > /dev/null 2> "$work/err" || {
    cat "$work/err" >&2; exit 1; }
  awk '{print $1, $2, $3 + $4}' "$work/one" >> "$work/$kind"
}

median() { # FILE COLUMN
  awk -v c="$2" '{print $c}' "$1" | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'
}

# Files opened for reading below TREE, as the engine opens them (by name in
# their folder, no link followed); folders and the index are not counted.
opened_files() { # INDEX
  strace -f -qq --seccomp-bpf -e trace=openat -o "$work/strace" "$cli" find -r --index "$1" "$tree" > /dev/null 2>&1
  grep -v O_DIRECTORY "$work/strace" | grep 'O_RDONLY|O_NONBLOCK|O_NOFOLLOW' |
    grep -vc ' = -1 ' || true
}

# Files changed less than 2 s before they are read are not trusted.
sleep 3
"$cli" find -r --index "$filled" "$tree" > /dev/null 2>&1
[ -n "$base" ] && "$base/src/cli/dupsweep-cli" find -r --index "$work/base.sqlite" "$tree" > /dev/null 2>&1
for ((round = 1; round <= runs; round++)); do
  measure no-index "$cli" find -r --no-index "$tree"
  rm -f "$work/fresh.sqlite"*
  measure first "$cli" find -r --index "$work/fresh.sqlite" "$tree"
  measure repeat "$cli" find -r --index "$filled" "$tree"
  measure noread "$noread" "$tree"
  measure find find "$tree" -type f -printf '%s %i %T@ %C@\n'
  if [ -n "$base" ]; then
    measure base-no-index "$base/src/cli/dupsweep-cli" find -r --no-index "$tree"
    rm -f "$work/fresh.sqlite"*
    measure base-first "$base/src/cli/dupsweep-cli" find -r --index "$work/fresh.sqlite" "$tree"
    measure base-repeat "$base/src/cli/dupsweep-cli" find -r --index "$work/base.sqlite" "$tree"
  fi
done

printf '%-14s %10s %12s %12s\n' run seconds 'CPU seconds' 'peak KiB'
for kind in $kinds; do
  printf '%-14s %10s %12s %12s\n' "$kind" "$(median "$work/$kind" 1)" "$(median "$work/$kind" 3)" \
    "$(median "$work/$kind" 2)"
done
ratio() { echo "scale=3; $(median "$work/$1" "$3") / $(median "$work/$2" "$3")" | bc; }
echo "repeat / find:          $(ratio repeat find 1)"
echo "repeat / noread:        $(ratio repeat noread 1)"
echo "first / no-index:       $(ratio first no-index 1) (memory $(ratio first no-index 2))"
echo "repeat / no-index:      $(ratio repeat no-index 1) (memory $(ratio repeat no-index 2))"
if [ -n "$base" ]; then
  echo "base first / no-index:  $(ratio base-first base-no-index 1) (memory $(ratio base-first base-no-index 2))"
  echo "base repeat / find:     $(ratio base-repeat find 1), / no-index $(ratio base-repeat base-no-index 1) (memory $(ratio base-repeat base-no-index 2))"
  echo "repeat / base repeat:   $(ratio repeat base-repeat 1)"
fi
echo "watch, CPU seconds an hour (12 passes): without the index $(echo "12 * $(median "$work/no-index" 3)" | bc), with it $(echo "12 * $(median "$work/repeat" 3)" | bc)"

if [ "$count_opens" = 1 ] && command -v strace > /dev/null; then
  echo "files opened by a repeat pass: $(opened_files "$filled")"
  mapfile -t some < <(find "$tree" -type f -size +0 | sort | awk -v n="$copies" 'NR % 97 == 1 && c < n {print; c++}')
  for f in "${some[@]}"; do cp "$f" "$f.index-cost-copy"; done
  echo "files opened after ${#some[@]} copies arrived: $(opened_files "$filled")"
  for f in "${some[@]}"; do rm -f "$f.index-cost-copy"; done
fi
