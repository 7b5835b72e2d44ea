#!/usr/bin/env python3
"""Checks a PDF that `pacemark-cli pcl --pdf` drew against the PCL stream it
was drawn from: on every sheet, every word of every line stands where a PCL
printer puts it (the line's cursor position, plus the pitch for each
character before it), in the line's order, and on the line's baseline.

usage: pcl_pdf_check.py STREAM.pcl BBOX.html [DPI]   (BBOX from pdftotext -bbox)

DPI: the PDF was drawn by a canvas that places each character on its own at
whole device pixels of that resolution; a character may then stand up to
one pixel off. A landscape sheet on a portrait page (a print service turns
landscape pages onto the printer's paper) is turned back first.
"""
import html
import re
import sys

ORIGIN_X = {False: 180, True: 144}  # the logical page's left edge, decipoints
ORIGIN_Y = 360                      # the default top margin


def sheets_of(stream):
    """The stream's sheets: [(pitch, [(x, y, text)])], as the printer reads it."""
    sheets, texts = [], []
    state = {"pitch": 10.0, "landscape": False, "x": 0, "y": 0}
    command = re.compile(rb"\x1b(?:E|([&(])([a-z]?)((?:[-+.0-9]*[a-zA-Z])*?[-+.0-9]*[A-Z]))")
    at = 0
    def end_sheet():
        nonlocal texts
        if texts:
            sheets.append((state["pitch"], state["landscape"], texts))
        texts = []
    while at < len(stream):
        byte = stream[at:at + 1]
        if byte == b"\x1b":
            m = command.match(stream, at)
            if not m:
                raise SystemExit("unreadable command at byte %d" % at)
            at = m.end()
            if m.group(0) == b"\x1bE":
                end_sheet()
                state.update(pitch=10.0, landscape=False, x=0, y=0)
                continue
            group, kind = m.group(1), m.group(2)
            for value, letter in re.findall(rb"([-+.0-9]*)([a-zA-Z])", m.group(3)):
                letter = letter.lower()
                if group == b"&" and kind == b"a" and letter == b"v":
                    state["y"] = int(value)
                elif group == b"&" and kind == b"a" and letter == b"h":
                    state["x"] = int(value)
                elif group == b"&" and kind == b"l" and letter == b"o":
                    state["landscape"] = value == b"1"
                elif group == b"(" and kind == b"s" and letter == b"h":
                    state["pitch"] = float(value)
        elif byte == b"\x0c":
            end_sheet()
            at += 1
        else:
            end = at
            while end < len(stream) and stream[end:end + 1] not in (b"\x1b", b"\x0c"):
                end += 1
            texts.append((state["x"], state["y"], stream[at:end]))
            at = end
    end_sheet()
    return sheets


def pages_of(bbox):
    pages = []
    for width, height, page in re.findall(
            r'<page width="([-0-9.]+)" height="([-0-9.]+)">(.*?)</page>', bbox, re.S):
        words = [(float(a), float(b), float(c), float(d), html.unescape(w)) for a, b, c, d, w in re.findall(
            r'<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">(.*?)</word>', page)]
        pages.append((float(width), float(height), words))
    return pages


def turned_back(width, words):
    """Words of a landscape page drawn turned a quarter clockwise onto a portrait one."""
    return [(y0, width - x1, y1, width - x0, w) for x0, y0, x1, y1, w in words]


def main():
    stream = open(sys.argv[1], "rb").read()
    sheets = sheets_of(stream)
    pages = pages_of(open(sys.argv[2], encoding="utf-8").read())
    if len(sheets) != len(pages):
        raise SystemExit("%d sheets in the stream, %d pages in the PDF" % (len(sheets), len(pages)))
    slack = 72.0 / float(sys.argv[3]) if len(sys.argv) > 3 else 0.0
    checked = 0
    for number, ((pitch, landscape, texts), (width, height, words)) in enumerate(zip(sheets, pages), 1):
        if landscape and width < height:
            words = turned_back(width, words)
        advance = 720.0 / pitch
        by_start = {}
        for word in words:
            by_start.setdefault(round(word[0] * 10), []).append(word)
        descents, glyph_widths = [], []
        for x, y, text in texts:
            line_words = []
            for m in re.finditer(rb"[!-~]+", text):
                # Only a word with blanks on both sides is one word to the reader.
                before = text[m.start() - 1:m.start()]
                after = text[m.end():m.end() + 1]
                if before not in (b"", b" ") or after not in (b"", b" "):
                    continue
                want_x = (ORIGIN_X[landscape] + x + m.start() * advance) / 10.0
                found = [w for dx in (-2, -1, 0, 1, 2) for w in by_start.get(round(want_x * 10) + dx, [])
                         if abs(w[0] - want_x) < 0.3 + slack and w[4] == m.group(0).decode("ascii")
                         and 0 < w[3] - (ORIGIN_Y + y) / 10.0 < 4]  # below the baseline, above the next
                if not found:
                    raise SystemExit("sheet %d: %r of line %r is not at x %.2f pt, y %d decipoints" %
                                     (number, m.group(0), text, want_x, y))
                word = found[0]
                # A word ends one glyph width after its last character's
                # place: with the advance right, that width is the same for
                # every word of the sheet, whatever its length.
                glyph_widths.append(word[2] - word[0] - (len(m.group(0)) - 1) * advance / 10.0)
                descents.append(word[3] - (ORIGIN_Y + y) / 10.0)
                line_words.append(word)
                checked += 1
            order = [w[0] for w in line_words]
            if order != sorted(order):
                raise SystemExit("sheet %d: the words of %r are out of order" % (number, text))
        if glyph_widths and max(glyph_widths) - min(glyph_widths) > 0.1 + 2 * slack:
            raise SystemExit("sheet %d: the characters do not advance by the pitch (%.2f to %.2f pt left over)" %
                             (number, min(glyph_widths), max(glyph_widths)))
        if descents and max(descents) - min(descents) > 0.2 + slack:
            raise SystemExit("sheet %d: the lines are off their baselines by up to %.2f pt" %
                             (number, max(descents) - min(descents)))
    if checked == 0:
        raise SystemExit("no word was checked")
    print("%d words on %d sheets at their places" % (checked, len(sheets)))


main()
