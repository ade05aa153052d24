#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Compares a pass through the window with dupsweep-cli find on the same tree:
# medians of RUNS passes each, then the peak resident memory of RUNS processes
# of each making one pass (the window's as it reads it, VmHWM; the command
# line's from GNU time). Needs a build with -DDUPSWEEP_BENCH=ON and
# /usr/bin/time.
#
#   bench/GuiVsCli.sh BUILD_DIR [TREE_DIR] [RUNS]
#
# Without TREE_DIR a 20,000-file tree is made in a temporary folder and removed.
set -euo pipefail
build=${1:?usage: bench/GuiVsCli.sh BUILD_DIR [TREE_DIR] [RUNS]}
tree=${2:-}
runs=${3:-5}

cleanup=""
if [ -z "$tree" ]; then
  tree=$(mktemp -d)
  cleanup=$tree
  "$build/bench/dupsweep-maketree" --files 20000 --bytes 200M --copies 0.15 --same-size 0.10 \
    --seed 1 "$tree/tree" >/dev/null
  tree=$tree/tree
fi
trap '[ -n "$cleanup" ] && rm -rf "$cleanup"' EXIT

cli=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$build/src/cli/dupsweep-cli" find -r "$tree" >/dev/null 2>&1
  cli+=($(( $(date +%s%N) - start )))
done
cli_median=$(printf '%s\n' "${cli[@]}" | sort -n | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%.3f", m/1e9}')
echo "cli find -r: $(printf '%s ' "${cli[@]}" | awk '{for(i=1;i<=NF;i++) printf "%.3f ", $i/1e9}')s, median ${cli_median} s"

gui_out=$("$build/src/gui/dupsweep-bench-gui" --runs "$runs" "$tree")
echo "$gui_out"
gui_median=$(echo "$gui_out" | sed -n 's/^window: median \([0-9.]*\) s.*/\1/p')
awk -v g="$gui_median" -v c="$cli_median" 'BEGIN {printf "ratio window/cli: %.3f (limit 1.1)\n", g/c}'

median() { sort -n | awk '{v[NR]=$1} END {print NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
peak_file=$(mktemp)
cli_kib=()
gui_kib=()
held_kib=()
lib_kib=()
for _ in $(seq "$runs"); do
  /usr/bin/time -f %M -o "$peak_file" "$build/src/cli/dupsweep-cli" find -r "$tree" >/dev/null 2>&1
  cli_kib+=($(tail -n 1 "$peak_file"))
  line=$("$build/src/gui/dupsweep-bench-gui" --runs 1 "$tree" | grep '^window peak resident:')
  gui_kib+=($(echo "$line" | sed -n 's/^window peak resident: \([0-9]*\) KiB.*/\1/p'))
  held_kib+=($(echo "$line" | sed -n 's/.*resident now \([0-9]*\) KiB.*/\1/p'))
  lib_kib+=($(echo "$line" | sed -n 's/.*library pages \([0-9]*\) KiB.*/\1/p'))
done
cli_peak=$(printf '%s\n' "${cli_kib[@]}" | median)
gui_peak=$(printf '%s\n' "${gui_kib[@]}" | median)
gui_held=$(printf '%s\n' "${held_kib[@]}" | median)
gui_lib=$(printf '%s\n' "${lib_kib[@]}" | median)
echo "peak resident, cli find -r: ${cli_kib[*]} KiB, median $cli_peak KiB"
echo "peak resident, window: ${gui_kib[*]} KiB, median $gui_peak KiB"
echo "window after the pass, holding its list: ${held_kib[*]} KiB, median $gui_held KiB"
echo "window's library pages (shared with every Qt program): median $gui_lib KiB"
awk -v g="$gui_peak" -v c="$cli_peak" 'BEGIN {printf "peak memory window/cli: %.3f\n", g/c}'
awk -v g="$gui_held" -v c="$cli_peak" 'BEGIN {printf "window holding the list / cli peak: %.3f (limit 1.5)\n", g/c}'
rm -f "$peak_file"
