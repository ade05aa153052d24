#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the table of bench/compare.sh: median wall time, ours divided by each
tool's time and memory, peak memory, and whether the duplicate groups agree.

usage: report.py TIMES OUTDIR TREE_OR_FILE
TIMES holds lines "tool microseconds peak-KiB"; OUTDIR holds each tool's output.
"""
import os
import statistics
import sys
import zlib


def groups_of(tool, data):
    """The duplicate groups a tool printed, as lists of paths (bytes)."""
    if tool == "jdupes":  # -0: each path ends in NUL, a further NUL ends a group
        groups, current = [], []
        for item in data.split(b"\0"):
            if item:
                current.append(item)
            elif current:
                groups.append(current)
                current = []
        return groups
    if tool in ("fdupes", "rmlint"):  # a path per line, a blank line between groups
        return [g.split(b"\n") for g in data.strip(b"\n").split(b"\n\n") if g]
    if tool == "rdfind":  # results file: the group number is the id without its sign
        groups = {}
        for line in data.split(b"\n"):
            if line and not line.startswith(b"#"):
                fields = line.split(b" ", 7)
                groups.setdefault(abs(int(fields[1])), []).append(fields[7])
        return list(groups.values())
    raise ValueError(tool)


def agreement(tool, groups, listed, ignores_empty):
    """Every grouped file is listed by us except exactly one per group, and we
    list nothing outside the groups. Returns a short verdict."""
    problems = []
    grouped = set()
    for group in groups:
        unlisted = [p for p in group if p not in listed]
        if len(unlisted) != 1:
            problems.append(f"group of {len(group)} with {len(unlisted)} unlisted")
        grouped.update(group)
    extra = [p for p in listed if p not in grouped and not (ignores_empty and os.path.getsize(p) == 0)]
    if extra:
        problems.append(f"{len(extra)} listed outside every group, e.g. {extra[0]!r}")
    if problems:
        print(f"  {tool}: " + "; ".join(problems[:3]), file=sys.stderr)
        return f"NO ({len(problems)})"
    return f"yes ({len(groups)} groups)"


def checksum_agreement(outdir, path):
    crc = 0
    with open(path, "rb") as f:
        while block := f.read(1 << 24):
            crc = zlib.crc32(block, crc)
    ours = open(os.path.join(outdir, "dupsweep")).read().split()[0]
    return "yes" if int(ours, 16) == crc else f"NO ({ours} vs {crc:08x})"


def main():
    times_file, outdir, target = sys.argv[1:4]
    runs = {}
    for line in open(times_file):
        tool, micros, kib = line.split()
        runs.setdefault(tool, []).append((int(micros) / 1e6, int(kib) / 1024))
    median = {t: statistics.median(r[0] for r in v) for t, v in runs.items()}
    peak = {t: max(r[1] for r in v) for t, v in runs.items()}

    crc_mode = "cat" in runs
    if not crc_mode:
        listed = set(x for x in open(os.path.join(outdir, "dupsweep"), "rb").read().split(b"\0") if x)

    print(f"{'tool':<10}{'median s':>10}{'ours/this':>11}{'peak MiB':>10}{'ours/this':>11}  agrees")
    for tool in runs:
        if tool == "dupsweep":
            verdict = checksum_agreement(outdir, target) if crc_mode else f"({len(listed)} listed)"
        elif crc_mode or tool == "findcat":  # reads, finds nothing
            verdict = "-"
        elif tool == "base":  # another build of ours: the same list, byte for byte
            same = open(os.path.join(outdir, tool), "rb").read() == open(
                os.path.join(outdir, "dupsweep"), "rb").read()
            verdict = "same list" if same else "other list"
        else:
            data = open(os.path.join(outdir, tool), "rb").read()
            ignores_empty = tool in ("rdfind", "rmlint")
            verdict = agreement(tool, groups_of(tool, data), listed, ignores_empty)
        print(f"{tool:<10}{median[tool]:>10.3f}{median['dupsweep'] / median[tool]:>11.2f}"
              f"{peak[tool]:>10.1f}{peak['dupsweep'] / peak[tool]:>11.2f}  {verdict}")


if __name__ == "__main__":
    main()
