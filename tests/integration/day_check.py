#!/usr/bin/env python3
"""Checks a working folder after a run that ended normally: "Pacemark.TXT"
holds every report of the day (each line from the first marker on, in
order), no report or twin file is left, and no temporary file of ours.

usage: day_check.py EXPECTED_TEXT WORKDIR
"""
import os
import re
import sys

TEMP = re.compile(r"(.+\.[0-9a-f]{6}~|\..+\.reprice~)$")
WORK_FILES = {"pacemark.tmp", "pacemark.prn", "pacemark.pcl"}


def lines(path):
    with open(path, "rb") as f:
        out = f.read().split(b"\r\n")
    # Padding of the last block and the final line end are not report lines.
    while out and not out[-1].strip(b" \x00\x1a"):
        out.pop()
    return out


def marker(line):
    if (b"\x0c" not in line and b"\x02" not in line) or b"@" not in line:
        return None
    name = line.split(b"@", 1)[1].split(b" ")[0]
    return name if name and all(c > 32 for c in name) else None


def main():
    expected, work = sys.argv[1], sys.argv[2]
    problems = []
    want = lines(expected)
    first = next(i for i, l in enumerate(want) if marker(l))
    want = want[first:]
    got = lines(os.path.join(work, "Pacemark.TXT"))
    if got != want:
        names_want = [marker(l) for l in want if marker(l)]
        names_got = {marker(l) for l in got if marker(l)}
        lost = [n for n in names_want if n not in names_got]
        problems.append(f"Pacemark.TXT: {len(got)} lines, expected {len(want)}; "
                        f"{len(lost)} reports lost {lost[:5]}")
    names = [marker(l) for l in want if marker(l)]
    left = []
    for n in names:
        for f in (n, n[:2] + b"~" + n[3:]):
            if os.path.exists(os.path.join(work, f.decode("cp437"))):
                left.append(f)
    if left:
        problems.append(f"{len(left)} report or twin files left behind: {left[:5]}")
    temps = []
    for sub in ("", "Exec", "Help", "Archive"):
        d = os.path.join(work, sub)
        if os.path.isdir(d):
            temps += [os.path.join(sub, f) for f in os.listdir(d) if TEMP.match(f) or f.lower() in WORK_FILES]
    if temps:
        problems.append(f"temporary files left: {temps[:5]}")
    for p in problems:
        print("day_check:", p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
