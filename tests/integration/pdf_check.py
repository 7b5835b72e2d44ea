#!/usr/bin/env python3
"""Checks a PDF from the Qt printer against the renderer's trace.

usage: pdf_check.py layout TRACE PDF      every traced line is on its traced page, in order
       pdf_check.py onpage PDF            every word lies inside the page
"""
import json
import re
import subprocess
import sys


def pdf_pages(pdf):
    text = subprocess.run(["pdftotext", "-layout", "-fixed", "6", pdf, "-"], check=True,
                          capture_output=True, text=True).stdout
    pages = text.split("\f")
    if pages and not pages[-1].strip():
        pages.pop()
    return pages


def squeeze(s):
    return re.sub(r"\s+", "", s)


def page_text(pdf, page, x0=None, x1=None):
    """The text of one page, or of the strip x0..x1 (points) of it."""
    cmd = ["pdftotext", "-layout", "-fixed", "6", "-f", str(page), "-l", str(page), "-r", "72"]
    if x0 is not None:
        cmd += ["-x", str(int(x0)), "-y", "0", "-W", str(int(x1 - x0)), "-H", "100000"]
    return subprocess.run(cmd + [pdf, "-"], check=True, capture_output=True, text=True).stdout


def check_layout(trace, pdf, dpi=600, margin_pt=10.0):
    traced = [[]]
    with open(trace, encoding="utf-8") as f:
        for line in f:
            op = json.loads(line)
            if op["op"] == "newpage":
                traced.append([])
            elif op["op"] == "text":
                traced[-1].append((op["x"], op["s"]))
    pages = pdf_pages(pdf)
    if len(pages) != len(traced):
        sys.exit(f"PDF has {len(pages)} pages, the trace {len(traced)} sheets")
    for n, want in enumerate(traced, 1):
        # Columns side by side are read strip by strip, each from its own x.
        xs = sorted({x for x, _ in want})
        for i, x in enumerate(xs):
            x0 = margin_pt + x * 72.0 / dpi - 2
            x1 = margin_pt + xs[i + 1] * 72.0 / dpi - 2 if i + 1 < len(xs) else 10000
            flat = squeeze(page_text(pdf, n, max(x0, 0), x1) if len(xs) > 1 else pages[n - 1])
            pos = 0
            for lx, s in want:
                key = squeeze(s)
                if lx != x or not key:
                    continue
                at = flat.find(key, pos)
                if at < 0:
                    sys.exit(f"page {n}, column at x {x}: line {s!r} is missing or out of order")
                pos = at + len(key)
    print(f"ok: {len(pages)} pages, every traced line in place")


def check_on_page(pdf):
    html = subprocess.run(["pdftotext", "-bbox", pdf, "-"], check=True, capture_output=True, text=True).stdout
    pages = re.findall(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', html, re.S)
    words = 0
    for n, (w, h, body) in enumerate(pages, 1):
        for xmin, ymin, xmax, ymax in re.findall(
                r'<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)"', body):
            words += 1
            if float(xmin) < 0 or float(ymin) < 0 or float(xmax) > float(w) or float(ymax) > float(h):
                sys.exit(f"page {n}: a word at {xmin},{ymin}-{xmax},{ymax} lies off the {w}x{h} page")
    if words == 0:
        sys.exit("no text in the PDF")
    print(f"ok: {words} words on {len(pages)} pages, all inside the page")


if __name__ == "__main__":
    if sys.argv[1] == "layout":
        check_layout(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "onpage":
        check_on_page(sys.argv[2])
    else:
        sys.exit(__doc__)
