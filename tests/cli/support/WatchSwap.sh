#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs watch over two folders and, once its first pass is done, swaps the
# second for a link to a folder that holds a copy of its own: every later
# pass must name the swapped folder on stderr, delete nothing through the
# link, and go on cleaning the first folder. Waits on the deleted paths
# watch prints, never on the clock. With WINE set to Wine's program, CLI is
# the Windows build, run under Wine with Windows paths and stopped with INT.
set -euo pipefail
cli=$1
root=$2

run=("$cli")
signal=TERM
shown() { printf '%s' "$1"; }
if [ -n "${WINE:-}" ]; then
    run=("$WINE" "$cli")
    signal=INT
    shown() { printf 'Z:%s' "$1" | tr / '\\'; }
fi

rm -rf "$root"
mkdir -p "$root/watched" "$root/inbox" "$root/victim"
printf 'content' >"$root/watched/a-original"
printf 'victim' >"$root/victim/a"
printf 'victim' >"$root/victim/b"
mkfifo "$root/deleted"
"${run[@]}" watch --minutes 1 --minute-ms 20 "$(shown "$root/watched")" "$(shown "$root/inbox")" \
    >"$root/deleted" 2>"$root/stderr" &
pid=$!
exec 3<"$root/deleted"

fail() {
    echo "$1"
    echo "stderr of watch:"
    cat "$root/stderr"
    kill -KILL "$pid" 2>/dev/null || true
    exit 1
}

# A copy moved in whole, and its deletion awaited: a pass that found it ran.
arrives() {
    printf 'content' >"$root/incoming"
    mv "$root/incoming" "$root/watched/b-copy$1"
    read -r -t 30 line <&3 || fail "copy $1: no deletion reported"
    line=${line%$'\r'}
    [ "$line" = "$(shown "$root/watched/b-copy$1")" ] || fail "copy $1: deleted [$line]"
}

arrives 1
mv "$root/inbox" "$root/inbox.old"
ln -s "$root/victim" "$root/inbox"
arrives 2
# Copy 3's pass began after copy 2's was over, so after the swap, and copy
# 4's deletion says that it ended, deletion and all.
arrives 3
arrives 4

kill -"$signal" "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after SIG$signal"
[ -e "$root/victim/b" ] || fail "the copy in the folder behind the link was deleted"
inbox=$(shown "$root/inbox")
message="dupsweep-cli: folder $inbox is no longer the folder searched at the first pass"
errors=$(tr -d '\r' <"$root/stderr")
grep -qxF "$message" <<<"$errors" || fail "no line [$message]"
# A pass may fall between the rename and the link: inbox is then missing.
others=$(grep -e "cannot read" -e "kept" <<<"$errors" |
    grep -vF "dupsweep-cli: cannot read folder $inbox: " || true)
[ -z "$others" ] || fail "other failures reported: $others"
rm -rf "$root"
