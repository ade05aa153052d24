#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How soon watch --instant removes copies dropped into a watched tree, and
# what following the tree costs while nothing arrives.
#
#   bench/instant.sh [--build DIR] [--rate N] [--seconds S] [--settle S] [--idle S] TREE
#
# TREE should hold no copies (dupsweep-maketree --copies 0). First, with
# `watch --instant --settle S --minutes 60 -r TREE` running, --rate N copies
# a second (default 100) of files of TREE arrive beside their originals for
# --seconds S (default 60): half moved in whole, half written in two pieces
# a second apart. Prints how many were removed, whether every original is
# still there, and the latency from each copy's last write to the line
# watch printed for its removal (p50, p99, max). The copies left are removed.
# Then, with nothing arriving, `watch --minutes 1` and `watch --instant
# --minutes 1` each run for --idle S seconds (default 120) with a minute of
# S/3 seconds (passes at S/3 and 2S/3, and for --instant one at the start):
# CPU seconds, passes, peak resident memory of each, and what the instant
# watch read between two passes (/proc/PID/io).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build-perf"
rate=100
seconds=60
settle=2
idle=120
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --idle) idle=$2; shift 2 ;;
    -h|--help) sed -n '2,21p' "$0"; exit 0 ;;
    -*) echo "instant.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || { echo "instant.sh: name one TREE" >&2; exit 2; }
tree=$(cd "$1" && pwd)
cli="$build/src/cli/dupsweep-cli"
# The copies are made beside the tree, on its file system, so that a move
# is a rename.
work=$(mktemp -d "$(dirname "$tree")/dupsweep-instant.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Waits (bounded) for a line of a watch's stderr.
await() { # FILE PATTERN
  for _ in $(seq 600); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  echo "instant.sh: watch never said '$2'" >&2; cat "$1" >&2; exit 1
}
child_of() { pgrep -P "$1" -x dupsweep-cli; }
percentile() { # FILE P: of one column, sorted
  sort -g "$1" | awk -v p="$2" '{v[NR]=$1} END {i=int((NR*p+99)/100); if (i<1) i=1; print v[i]}'
}

# --- arrivals ---
mapfile -t originals < <(find "$tree" -type f -name 'f*' | sort | awk -v n=$((rate * seconds)) 'NR % 7 == 1 && c < n {print; c++}')
total=${#originals[@]}
mkfifo "$work/out"
/usr/bin/time -f '%M %U %S' -o "$work/arrivals.time" \
  "$cli" watch --instant --settle "$settle" --minutes 60 -r --index "$work/index.sqlite" "$tree" \
  > "$work/out" 2> "$work/arrivals.err" &
timed=$!
while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done < "$work/out" > "$work/removed" &
stamper=$!
await "$work/arrivals.err" 'following .* for arrivals'
mkdir "$work/stage"
gap=$(awk -v r="$rate" 'BEGIN {printf "%.4f", 1 / r}')
for ((i = 0; i < total; i++)); do
  original=${originals[i]}
  copy="$(dirname "$original")/zz-copy-$i.dat"
  if ((i % 2 == 0)); then
    cp "$original" "$work/stage/$i"
    mv "$work/stage/$i" "$copy"
    printf '%s %s\n' "$EPOCHREALTIME" "$copy" >> "$work/writes"
  else
    size=$(stat -c %s "$original")
    half=$((size / 2))
    head -c "$half" "$original" > "$copy"
    ( sleep 1
      tail -c +$((half + 1)) "$original" >> "$copy"
      printf '%s %s\n' "$EPOCHREALTIME" "$copy" >> "$work/writes" ) &
  fi
  sleep "$gap"
done
wait_for=$(awk -v s="$settle" 'BEGIN {print int(s + 30)}')
for ((t = 0; t < wait_for * 10; t++)); do
  [ "$(wc -l < "$work/removed")" -ge "$total" ] && break
  sleep 0.1
done
kill -INT "$(child_of "$timed")"
wait "$timed" || true
wait "$stamper" || true
removed=$(wc -l < "$work/removed")
kept=0
for original in "${originals[@]}"; do [ -e "$original" ] && kept=$((kept + 1)); done
awk 'NR == FNR {written[$2] = $1; next} ($2 in written) {print $1 - written[$2]}' \
  "$work/writes" "$work/removed" > "$work/latency"
find "$tree" -name 'zz-copy-*' -delete
echo "arrivals: $total copies, $rate a second for $seconds s, settle $settle s"
echo "  removed: $removed of $total; originals kept: $kept of $total"
echo "  latency from last write to removal: p50 $(percentile "$work/latency" 50) s," \
     "p99 $(percentile "$work/latency" 99) s, max $(percentile "$work/latency" 100) s"
read -r rss user sys < "$work/arrivals.time"
echo "  watch --instant: peak resident $((rss / 1024)) MiB, CPU $(awk -v u="$user" -v s="$sys" 'BEGIN {print u + s}') s"

# --- nothing arriving ---
minute_ms=$((idle * 1000 / 3))
for kind in plain instant; do
  extra=()
  [ "$kind" = instant ] && extra=(--instant --settle "$settle")
  rm -f "$work/index.sqlite"*
  # The index filled first, as a watch that has run for a while has it.
  "$cli" find -r --index "$work/index.sqlite" "$tree" > /dev/null 2>&1
  /usr/bin/time -f '%M %U %S' -o "$work/$kind.time" \
    "$cli" watch "${extra[@]}" --minutes 1 --minute-ms "$minute_ms" -r --index "$work/index.sqlite" "$tree" \
    > /dev/null 2> "$work/$kind.err" &
  timed=$!
  sleep 1
  pid=$(child_of "$timed")
  if [ "$kind" = instant ]; then
    await "$work/$kind.err" 'following .* for arrivals'
    before=$(grep -E '^(rchar|syscr|read_bytes)' "/proc/$pid/io" | awk '{printf "%s ", $2}')
    sleep $((idle / 6))
    after=$(grep -E '^(rchar|syscr|read_bytes)' "/proc/$pid/io" | awk '{printf "%s ", $2}')
  fi
  if [ "$kind" = instant ]; then sleep $((idle - 1 - idle / 6)); else sleep $((idle - 1)); fi
  kill -INT "$pid"
  wait "$timed" || true
  passes=$(grep -c '^All scan files=' "$work/$kind.err" || true)
  read -r rss user sys < "$work/$kind.time"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN {print u + s}')
  echo "idle, $kind watch for $idle s: $passes passes, CPU $cpu s ($(awk -v c="$cpu" -v p="$passes" 'BEGIN {printf "%.2f", c / p}') s a pass), peak resident $((rss / 1024)) MiB"
done
read -r r1 c1 b1 <<< "$before"
read -r r2 c2 b2 <<< "$after"
echo "instant watch between passes, $((idle / 6)) s: $((c2 - c1)) read calls, $((r2 - r1)) bytes read, $((b2 - b1)) bytes from disk"
