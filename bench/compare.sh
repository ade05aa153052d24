#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times dupsweep-cli against other duplicate finders on one tree, and checks
# that they find the same duplicate groups.
#
#   bench/compare.sh [--build DIR] [--base DIR] [--runs N] [--cold]
#                    [--tools "dupsweep jdupes fdupes rdfind rmlint findcat"]
#                    (--tree DIR | MAKETREE-OPTIONS...)
#   bench/compare.sh [--build DIR] [--runs N] --crc FILE
#
# Without --tree a tree is made with dupsweep-maketree and the given options in
# a scratch folder under $TMPDIR (or /tmp), and removed at the end. Each tool
# runs once to warm the page cache, then N rounds (default 5) run every tool in
# turn. The table gives each tool's median wall time, ours divided by its time,
# its peak resident memory, and whether its duplicate groups agree with ours.
# --base DIR adds the dupsweep-cli of another build folder as the tool "base",
# run in turn with the others: an earlier build against this one. Each build
# keeps its content index in the scratch folder, filled by its warm-up run
# (two builds of different index layouts would otherwise set each other's
# aside at every run). The tool
# "findcat" finds nothing: it reads every file of the tree with `find` and 8
# parallel `cat`s, the most a pass could have to read.
# --cold drops the page cache before every run (as root), with no warm-up:
# each tool reads the tree from the disk, as a first pass over a folder does.
# --crc FILE instead times the checksum of one file against `cat FILE`.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build-perf"
runs=5
tools="dupsweep jdupes fdupes rdfind rmlint"
cold=0
tree=""
base=""
crcfile=""
maketree_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --base) base=$2; tools="dupsweep base"; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --tools) tools=$2; shift 2 ;;
    --tree) tree=$2; shift 2 ;;
    --crc) crcfile=$2; shift 2 ;;
    --cold) cold=1; shift ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    *) maketree_args+=("$1"); shift ;;
  esac
done

cli="$build/src/cli/dupsweep-cli"
maketree="$build/bench/dupsweep-maketree"
crctool="$build/bench/dupsweep-crcfile"
[ -x /usr/bin/time ] || { echo "compare.sh: needs GNU time (Debian package time)" >&2; exit 1; }
if [ "$cold" = 1 ] && ! [ -w /proc/sys/vm/drop_caches ]; then
  echo "compare.sh: --cold drops the page cache, which needs root" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/dupsweep-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out" "$work/rdfind"

if [ -n "$crcfile" ]; then
  tools="dupsweep cat"
elif [ -z "$tree" ]; then
  tree="$work/tree"
  "$maketree" "${maketree_args[@]}" "$tree"
fi
tree=${tree%/}

# Runs one tool once; its output goes to $1.
run_tool() {
  local tool=$1 out=$2
  local -a timer=(/usr/bin/time -f %M -o "$work/mem")
  case $tool in
    dupsweep)
      if [ -n "$crcfile" ]; then
        "${timer[@]}" "$crctool" "$crcfile" >"$out"
      else
        XDG_CACHE_HOME="$work/cache-ours" "${timer[@]}" "$cli" find -r -0 "$tree" >"$out" 2>"$work/err"
      fi ;;
    base) XDG_CACHE_HOME="$work/cache-base" "${timer[@]}" "$base/src/cli/dupsweep-cli" find -r -0 "$tree" \
            >"$out" 2>"$work/err" ;;
    cat) "${timer[@]}" cat "$crcfile" >/dev/null ;;
    jdupes) "${timer[@]}" jdupes -r -z -q -0 "$tree" >"$out" 2>"$work/err" ;;
    fdupes) "${timer[@]}" fdupes -r -q "$tree" >"$out" 2>"$work/err" ;;
    rdfind) (cd "$work/rdfind" && "${timer[@]}" rdfind -dryrun true "$tree" >/dev/null 2>"$work/err" &&
             mv results.txt "$out") ;;
    # Duplicate files only (-T df), as the others look for, in fdupes' format.
    rmlint) (cd "$work/rdfind" && "${timer[@]}" rmlint -T df -o "fdupes:$out" "$tree" >/dev/null 2>"$work/err") ;;
    # No finder: every file of the tree read once, 8 at a time, the most a
    # pass could have to read, as fast as many readers at once get it.
    findcat) "${timer[@]}" bash -c 'find "$1" -type f -print0 | xargs -0 -r -P 8 -n 256 cat >/dev/null' \
               findcat "$tree" 2>"$work/err" ;;
    *) echo "compare.sh: unknown tool $tool" >&2; exit 2 ;;
  esac
}

timed_run() {
  local tool=$1 t0 t1
  if [ "$cold" = 1 ]; then
    sync
    echo 3 >/proc/sys/vm/drop_caches
  fi
  t0=$(date +%s%N)
  if ! run_tool "$tool" "$work/out/$tool"; then
    echo "compare.sh: $tool failed" >&2
    cat "$work/err" >&2 || true
    exit 1
  fi
  t1=$(date +%s%N)
  echo "$tool $(( (t1 - t0) / 1000 )) $(tail -n 1 "$work/mem")" >>"$work/times"
}

if [ "$cold" = 0 ]; then
  for tool in $tools; do run_tool "$tool" "$work/out/$tool" >/dev/null; done # warm-up
fi
: >"$work/times"
for ((round = 0; round < runs; round++)); do
  for tool in $tools; do timed_run "$tool"; done
done

if [ "$cold" = 1 ]; then
  echo "tree: ${tree:-$crcfile}  runs: $runs, each from a dropped page cache"
else
  echo "tree: ${tree:-$crcfile}  runs: $runs after one warm-up"
fi
python3 "$here/report.py" "$work/times" "$work/out" "${tree:-$crcfile}"
