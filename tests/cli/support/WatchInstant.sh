#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs watch --instant with an hour between passes on a real tree: the first
# pass comes at once, then a copy moved in, one written into a subfolder
# there from the start, one written in a folder made after the start, and
# one that comes before its twin in order arrive. All but the last must go
# on arrival, the one in the subfolder within the settle time and 2 s, the
# original always, and the stop signal (TERM, HUP or INT) must end it
# cleanly. Waits on the lines watch prints, never on the clock. With WINE
# set to Wine's program, CLI is the Windows build, run under Wine with
# Windows paths (stop it with INT: Wine turns SIGINT into Ctrl+C).
set -euo pipefail
cli=$1
root=$2
signal=$3

run=("$cli")
shown() { printf '%s' "$1"; }
if [ -n "${WINE:-}" ]; then
    run=("$WINE" "$cli")
    shown() { printf 'Z:%s' "$1" | tr / '\\'; }
fi

rm -rf "$root"
mkdir -p "$root/watched/sub"
printf 'content' >"$root/watched/a-original"
printf 'content' >"$root/watched/b-there"
mkfifo "$root/out" "$root/err"
"${run[@]}" watch --instant --settle 0.2 --minutes 60 -r "$(shown "$root/watched")" \
    >"$root/out" 2>"$root/err" &
pid=$!
exec 3<"$root/out" 4<"$root/err"

fail() {
    echo "$1"
    echo "stderr of watch so far:"
    cat "$root/stderr" 2>/dev/null || true # nothing said yet: still stopped below
    kill -KILL "$pid" 2>/dev/null || true
    exit 1
}
removed() {
    read -r -t 30 line <&3 || fail "$1: no removal reported"
    line=${line%$'\r'}
    [ "$line" = "$(shown "$root/watched/$1")" ] || fail "$1: removed [$line]"
    [ ! -e "$root/watched/$1" ] || fail "$1: still there"
}
# Reads stderr up to the line that matches, keeping what it read.
said() {
    while read -r -t 30 line <&4; do
        line=${line%$'\r'}
        printf '%s\n' "$line" >>"$root/stderr"
        [[ $line =~ $1 ]] && return 0
    done
    fail "never said: $1"
}
arrive() {
    printf 'content' >"$root/incoming"
    mv "$root/incoming" "$root/watched/$1"
}

removed b-there # by the first pass, at once
said '^dupsweep-cli: following 2 folders for arrivals$'

arrive c-moved
removed c-moved
said '^dupsweep-cli: removed on arrival, [0-9]+\.[0-9] s after its last change: .*[/\\]c-moved$'
seconds=${line#*arrival, }
seconds=${seconds%% s *}
[[ ${seconds%.*} -ge 1 || ${seconds#*.} -ge 2 ]] || fail "removed before it settled: $line"

# Into a folder below the given one, timed from before the write.
start=$(date +%s%N)
printf 'content' >"$root/watched/sub/c-below"
removed sub/c-below
took=$((($(date +%s%N) - start) / 1000000))
[ "$took" -le 2200 ] || fail "sub/c-below removed only after $took ms"

mkdir "$root/watched/new"
printf 'content' >"$root/watched/new/d-copy"
removed new/d-copy

# Before its twin in order: it stays, and what arrives after it is judged after it.
arrive 0-first
arrive e-later
removed e-later
[ -e "$root/watched/0-first" ] || fail "an arrival that comes first was removed"

kill -"$signal" "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after SIG$signal"
[ -e "$root/watched/a-original" ] || fail "the original was removed"
rm -rf "$root"
