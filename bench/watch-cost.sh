#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CPU seconds an hour of `dupsweep-cli watch` with 5-minute passes, from
# passes counted on a clock that runs faster.
#
#   bench/watch-cost.sh [--build DIR] [--minute-ms MS] [--passes N] [--no-index] TREE
#
# Runs `watch --minutes 5 --minute-ms MS -r` over TREE (default MS 2000: a
# pass every 10 s) with an index of its own, first filled by one `find`
# pass, until N passes (default 6) have ended, then ends it with SIGTERM.
# Prints the passes, the CPU seconds (user and system) and their figure for
# an hour of 12 passes. The waits between passes are as short as MS makes
# them, so what watch spends while it waits is counted for their length only.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build-perf"
minute_ms=2000
passes=6
index=1
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --minute-ms) minute_ms=$2; shift 2 ;;
    --passes) passes=$2; shift 2 ;;
    --no-index) index=0; shift ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    -*) echo "watch-cost.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || { echo "watch-cost.sh: name one TREE" >&2; exit 2; }
tree=$(cd "$1" && pwd)
cli="$build/src/cli/dupsweep-cli"
work=$(mktemp -d "${TMPDIR:-/tmp}/dupsweep-watch-cost.XXXXXX")
trap 'rm -rf "$work"' EXIT

use=(--no-index)
if [ "$index" = 1 ]; then
  use=(--index "$work/index.sqlite")
  sleep 3 # files changed less than 2 s before they are read are not trusted
  "$cli" find -r "${use[@]}" "$tree" > /dev/null 2>&1
fi
/usr/bin/time -f '%U %S' -o "$work/time" \
  "$cli" watch --minutes 5 --minute-ms "$minute_ms" -r "${use[@]}" "$tree" \
  > /dev/null 2> "$work/err" &
timed=$!
# The summary line ends each pass.
until [ "$(grep -c 'All scan files=' "$work/err" || true)" -ge "$passes" ]; do
  kill -0 "$timed" 2> /dev/null || { cat "$work/err" >&2; exit 1; }
  sleep 0.2
done
watcher=$(pgrep -P "$timed" -x dupsweep-cli || true)
kill -TERM "${watcher:-$timed}"
wait "$timed" || true
done_passes=$(grep -c 'All scan files=' "$work/err" || true)
cpu=$(awk '{print $1 + $2}' "$work/time")
echo "passes $done_passes, CPU seconds $cpu, per pass $(echo "scale=3; $cpu / $done_passes" | bc)," \
  "an hour of 12 passes $(echo "scale=1; 12 * $cpu / $done_passes" | bc)"
