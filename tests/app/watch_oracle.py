#!/usr/bin/env python3
"""A plain reading of the same files that pacemark-cli's watch and find
--archives read, written apart from them, to hold their output against.

    watch_oracle.py day LISTING DIR WCHFILE      the listed report files
    watch_oracle.py archives ARCHIVEDIR WCHFILE  every archive, newest first
    watch_oracle.py find ARCHIVEDIR TEXT         find --archives TEXT

Prints what the command should print, as UTF-8.
"""
import os
import sys

GLYPHS = [0x2400, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
          0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
          0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC]


def text(b):
    return "".join(chr(GLYPHS[c]) if c < 32 else "\u2302" if c == 0x7F else bytes([c]).decode("cp437") for c in b)


def lines(data):
    """The lines as the program reads a text: CR dropped, cut at 0x1A, a
    0x1A at a line's start ends the text."""
    parts = data.split(b"\n")
    if parts and parts[-1] == b"":
        parts.pop()
    for raw in parts:
        raw = raw.replace(b"\r", b"")
        if raw.startswith(b"\x1a"):
            return
        yield raw.split(b"\x1a")[0]


def fold(b):
    return b.lower()  # the fixtures keep to ASCII letters


def word(c):
    return chr(c).isascii() and chr(c).isalnum() or 0x80 <= c <= 0xA5 or 0xE0 <= c <= 0xEB


def whole_word_at(line, name):
    """The first column of each whole-word place of name in line, or None."""
    l, n = fold(line), fold(name)
    at = l.find(n)
    while at >= 0:
        end = at + len(n)
        if (not word(n[0]) or at == 0 or not word(l[at - 1])) and (not word(n[-1]) or end == len(l) or
                                                                      not word(l[end])):
            return at
        at = l.find(n, at + 1)
    return None


def watch_list(path):
    entries = []
    with open(path, "rb") as f:
        for line in lines(f.read()):
            name, note = line.split(b"\t")
            entries.append((name, note))
    return entries


def watch_rows(head, number, line, entries):
    places = []
    for i, (name, note) in enumerate(entries):
        at = whole_word_at(line, name)
        if at is not None:
            places.append((at, i))
    return [f"{head}\t{number + 1}\t{text(entries[i][0])}\t{text(entries[i][1])}\n" for _, i in sorted(places)]


def reports(data):
    """An archive's reports in the order they first stand: name, lines."""
    order, by_name, at = [], {}, None
    for line in lines(data):
        if (b"\x0c" in line or b"\x02" in line) and b"@" in line:
            name = bytearray()
            for c in line[line.index(b"@") + 1:]:
                if c <= 32 or len(name) == 15:
                    break
                name.append(c)
            key = bytes(name).lower()
            if key not in by_name:
                by_name[key] = (bytes(name), [])
                order.append(key)
            at = key
        if at is not None:
            by_name[at][1].append(line)
    return [by_name[k] for k in order]


def archives(folder):
    names = [n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n))]
    return sorted(names, key=lambda n: (-os.stat(os.path.join(folder, n)).st_mtime_ns, n))


def main():
    out = []
    if sys.argv[1] == "day":
        listing, folder, entries = sys.argv[2], sys.argv[3], watch_list(sys.argv[4])
        for row in open(listing, encoding="utf-8").read().splitlines():
            fields = row.split("\t")
            if len(fields) != 3 or not fields[2]:
                continue
            with open(os.path.join(folder, fields[2]), "rb") as f:
                for number, line in enumerate(lines(f.read())):
                    out += watch_rows(fields[2], number, line, entries)
    elif sys.argv[1] == "archives":
        folder, entries = sys.argv[2], watch_list(sys.argv[3])
        for archive in archives(folder):
            with open(os.path.join(folder, archive), "rb") as f:
                for name, report in reports(f.read()):
                    for number, line in enumerate(report):
                        out += watch_rows(f"{archive}\t{text(name)}", number, line, entries)
    else:
        folder, needle = sys.argv[2], fold(sys.argv[3].encode("cp437"))
        for archive in archives(folder):
            with open(os.path.join(folder, archive), "rb") as f:
                for name, report in reports(f.read()):
                    for number, line in enumerate(report):
                        if needle in fold(line):
                            out.append(f"{archive}\t{text(name)}\t{number + 1}\t{text(line)}\n")
    sys.stdout.buffer.write("".join(out).encode("utf-8"))


main()
