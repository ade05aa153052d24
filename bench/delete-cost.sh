#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a deletion costs now that every copy is compared once more under the
# lock of its pair, against `cmp` of the same pairs and against an earlier
# build's whole `delete`.
#
#   bench/delete-cost.sh [--build DIR] [--base DIR] [--runs N]
#                        [--small PAIRS] [--large PAIRS] [--large-size 300M]
#
# Two trees of pairs of equal files, made afresh before every run: --small
# pairs (default 40000) of 1 to 8 KiB, and --large pairs (default 10) of
# --large-size each. For each tree, warm and cold (cold drops the page cache
# first, as root):
#   deletion  the deletion alone, right after a pass (dupsweep-bench-delete)
#   cmp       `cmp` of the same pairs, two files a process (xargs -n2)
# and for the small tree, warm: the whole `dupsweep-cli delete -r` of this
# build and of --base DIR's. Medians of --runs N rounds (default 5).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build-perf"
base=""
runs=5
small=40000
large=10
large_size=300M
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --base) base=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --small) small=$2; shift 2 ;;
    --large) large=$2; shift 2 ;;
    --large-size) large_size=$2; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    *) echo "delete-cost.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -w /proc/sys/vm/drop_caches ] || { echo "delete-cost.sh: cold runs need root" >&2; exit 1; }
bench="$build/bench/dupsweep-bench-delete"
cli="$build/src/cli/dupsweep-cli"

work=$(mktemp -d "${TMPDIR:-/tmp}/dupsweep-delete-cost.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The first file of each pair once, from which every run's tree is copied.
make_template() { # KIND PAIRS
  local dir="$work/template-$1"
  mkdir -p "$dir"
  if [ "$1" = small ]; then
    python3 - "$dir" "$2" <<'PY'
import os, random, sys
folder, pairs = sys.argv[1], int(sys.argv[2])
rng = random.Random(1)
for i in range(pairs):
    sub = os.path.join(folder, "d%03d" % (i % 500))
    os.makedirs(sub, exist_ok=True)
    with open(os.path.join(sub, "f%06d" % i), "wb") as f:
        f.write(rng.randbytes(rng.randint(1024, 8192)))
PY
  else
    for i in $(seq 1 "$2"); do head -c "$large_size" /dev/urandom >"$dir/f$i"; done
  fi
}

# A fresh tree: the template as a/ and again as b/, so each file has one copy.
fresh_tree() { # KIND
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  cp -r "$work/template-$1" "$work/tree/a"
  cp -r "$work/template-$1" "$work/tree/b"
  sync
}

prepare_cache() { # warm|cold
  if [ "$1" = cold ]; then
    sync
    echo 3 >/proc/sys/vm/drop_caches
  else
    find "$work/tree" -type f -exec cat {} + >/dev/null
  fi
}

seconds_of() { # COMMAND...
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null
  t1=$(date +%s%N)
  echo "scale=3; ($t1 - $t0) / 1000000000" | bc
}

cmp_pairs() {
  (cd "$work/tree/a" && find . -type f -printf '%P\n') |
    while IFS= read -r f; do printf '%s\0%s\0' "$work/tree/a/$f" "$work/tree/b/$f"; done |
    xargs -0 -n2 cmp
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A figures
record() { figures[$1]+="$2 "; }

for kind in small large; do
  pairs=$small
  [ "$kind" = large ] && pairs=$large
  make_template "$kind" "$pairs"
  for round in $(seq 1 "$runs"); do
    for temp in warm cold; do
      fresh_tree "$kind"
      flag=""
      [ "$temp" = cold ] && flag=--cold
      out=$("$bench" $flag "$work/tree")
      record "$kind-$temp-deletion" "$(echo "$out" | sed -E 's/.*deletion ([0-9.]+) s.*/\1/')"
      record "$kind-$temp-pass" "$(echo "$out" | sed -E 's/^pass ([0-9.]+) s.*/\1/')"
      fresh_tree "$kind"
      prepare_cache "$temp"
      record "$kind-$temp-cmp" "$(seconds_of cmp_pairs)"
    done
    if [ "$kind" = small ]; then
      for who in new base; do
        [ "$who" = base ] && [ -z "$base" ] && continue
        program=$cli
        [ "$who" = base ] && program="$base/src/cli/dupsweep-cli"
        fresh_tree "$kind"
        prepare_cache warm
        record "small-delete-$who" "$(seconds_of "$program" delete -r "$work/tree")"
      done
    fi
    echo "round $round of $runs done" >&2
  done
  rm -rf "$work/template-$kind" "$work/tree"
done

m() { echo "${figures[$1]}" | tr ' ' '\n' | grep . | median; }
ratio() { echo "scale=2; $1 / $2" | bc; }
echo "| pairs | cache | deletion alone | cmp of the pairs | deletion / cmp |"
echo "|---|---|---|---|---|"
for kind in small large; do
  for temp in warm cold; do
    d=$(m "$kind-$temp-deletion")
    c=$(m "$kind-$temp-cmp")
    label="$small of 1-8 KiB"
    [ "$kind" = large ] && label="$large of $large_size"
    echo "| $label | $temp | $d s | $c s | $(ratio "$d" "$c") |"
  done
done
if [ -n "$base" ]; then
  n=$(m small-delete-new)
  b=$(m small-delete-base)
  echo
  echo "whole \`delete -r\`, $small small pairs, warm: this build $n s, base $b s, ratio $(ratio "$n" "$b")"
fi
