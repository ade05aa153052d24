#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Seconds from a signal to the exit of `dupsweep-cli watch`, sent DELAY seconds
# into its first pass over FOLDER; with --cold the page cache is dropped first
# (root only). Prints one figure per run; the medians go into bench/README.md.
#
#   bench/stop-latency.sh [--cold] [--runs N] CLI FOLDER SIGNAL DELAY
#
# FOLDER must hold copies whose pass takes longer than DELAY: a pass that ends
# first goes on to delete, which the script reports and counts as no sample.
set -euo pipefail

cold=0
runs=5
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --cold) cold=1; shift ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $# -eq 4 ]] || { sed -n '2,8p' "$0" >&2; exit 2; }
cli=$1 folder=$2 signal=$3 delay=$4

for _ in $(seq "$runs"); do
  if [[ $cold -eq 1 ]]; then
    sync
    echo 3 > /proc/sys/vm/drop_caches
  fi
  "$cli" watch --minutes 1 --minute-ms 1 -r "$folder" > /tmp/stop-latency.$$ 2>/dev/null &
  pid=$!
  sleep "$delay"
  start=$(date +%s.%N)
  kill "-$signal" "$pid"
  wait "$pid" || true
  end=$(date +%s.%N)
  if [[ -s /tmp/stop-latency.$$ ]]; then
    echo "the pass ended before the signal and deleted: no sample" >&2
  else
    python3 -c "print(f'{$end - $start:.3f}')"
  fi
done
rm -f /tmp/stop-latency.$$
