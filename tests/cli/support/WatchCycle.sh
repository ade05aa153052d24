#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs watch with a very short minute on a folder that keeps receiving copies:
# every cycle must remove the copy that arrived and keep the original, and
# the stop signal (TERM, HUP or INT) must end it cleanly. Waits on the deleted
# paths watch prints, never on the clock. Any further arguments say how
# watch learns its minutes (by default --minutes 1). With WINE set to Wine's
# program, CLI is the Windows build, run under Wine with Windows paths (stop
# it with INT: Wine makes that Ctrl+C, while TERM would end it outright).
# With ACTION=hardlink, each copy must become a name of the original, and
# each pass say what it did as delete says it.
set -euo pipefail
cli=$1
root=$2
signal=$3
shift 3
minutes=("$@")
[ ${#minutes[@]} -gt 0 ] || minutes=(--minutes 1)
action=${ACTION:-delete}

run=("$cli")
shown() { printf '%s' "$1"; }
if [ -n "${WINE:-}" ]; then
    run=("$WINE" "$cli")
    shown() { printf 'Z:%s' "$1" | tr / '\\'; }
fi

rm -rf "$root"
mkdir -p "$root/watched"
printf 'content' >"$root/watched/a-original"
mkfifo "$root/deleted"
"${run[@]}" watch "${minutes[@]}" --action "$action" --minute-ms 20 "$(shown "$root/watched")" >"$root/deleted" 2>"$root/stderr" &
pid=$!
exec 3<"$root/deleted"

fail() {
    echo "$1"
    echo "stderr of watch:"
    cat "$root/stderr"
    kill -KILL "$pid" 2>/dev/null || true
    exit 1
}

for n in 1 2 3; do
    # Moved in whole, so that no pass sees half a copy.
    printf 'content' >"$root/incoming"
    mv "$root/incoming" "$root/watched/b-copy$n"
    read -r -t 30 line <&3 || fail "cycle $n: no deletion reported"
    line=${line%$'\r'}
    [ "$line" = "$(shown "$root/watched/b-copy$n")" ] || fail "cycle $n: deleted [$line]"
    # A link takes the copy's name only after its path is printed (the
    # removal is recorded first), so links are checked once watch has ended.
    if [ "$action" = delete ]; then
        [ ! -e "$root/watched/b-copy$n" ] || fail "cycle $n: the copy is still there"
    fi
done

kill -"$signal" "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after SIG$signal"
[ -e "$root/watched/a-original" ] || fail "the original was deleted"
if [ "$action" = hardlink ]; then
    for n in 1 2 3; do
        [ "$root/watched/b-copy$n" -ef "$root/watched/a-original" ] ||
            fail "cycle $n: the copy is not a name of the original"
    done
fi
# Every name is scanned: the links of the original too.
found='^All scan files=2 .* Dubl- 1 Size dubl= 7$'
[ "$action" = delete ] || found='^All scan files=[2-4] .* Dubl- 1 Size dubl= 7$'
summaries=$(tr -d '\r' <"$root/stderr" | grep -c "$found" || true)
[ "$summaries" -eq 3 ] || fail "expected 3 summaries of a pass that found the copy, got $summaries"
if [ "$action" = hardlink ]; then
    # Each pass that found the copy says so after its path line and summary.
    counts=$(tr -d '\r' <"$root/stderr" | grep -A2 "$found" |
        grep -c '^dupsweep-cli: linked 1 listed file, 7 bytes freed$' || true)
    [ "$counts" -eq 3 ] || fail "expected 3 passes to say they linked 1 file, got $counts"
fi
# Wine's heap checks name memory used after it was freed, at a thread's end too.
! grep -q 'warn:heap' "$root/stderr" || fail "Wine's heap checks found freed memory in use"
rm -rf "$root"
