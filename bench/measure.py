#!/usr/bin/env python3
"""The measuring half of bench/run: makes the sample days, times every pair
of commands side by side (the runs of a pair alternate, so both see the
same machine), and prints the table of ratios.

    measure.py BUILD_DIR WORK_DIR RUNS

Every timed run starts on a synced disk (what ran before, or the run's own
set-up, is written back first), and every row has at least MIN_RUNS runs of
each command. A ratio is the median of the per-run ratios of a pair, shown
with the spread of those ratios (their lower and upper quartile); the times
shown are the medians of each command's runs.
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

MIN_RUNS = 10
BUILD, WORK = sys.argv[1], sys.argv[2]
RUNS = max(int(sys.argv[3]), MIN_RUNS)
WARMUP = 2
NULL = os.open(os.devnull, os.O_RDWR)


def tool(name):
    path = os.path.join(BUILD, name)
    if os.path.exists(path):
        return path
    found = shutil.which(name)
    if not found:
        raise SystemExit(f"bench/run: {name} is missing")
    return found


def work(*parts):
    return os.path.join(WORK, *parts)


def run_once(argv, env=None, prepare=None, stdout=None):
    """Wall time in seconds and peak RSS in KiB of one whole process; with
    `stdout` its standard output goes to that file (created, as by a shell)."""
    if prepare:
        prepare()
    # Each timed run begins with nothing left to write back: otherwise a run
    # pays for the dirty pages of its set-up or of the command before it,
    # and the disk-heavy rows swing several times over from run to run.
    os.sync()
    out = [(os.POSIX_SPAWN_DUP2, NULL, 1)] if stdout is None else \
        [(os.POSIX_SPAWN_OPEN, 1, stdout, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env or os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, NULL, 0)] + out + [(os.POSIX_SPAWN_DUP2, NULL, 2)])
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        raise SystemExit(f"bench/run: {' '.join(argv)} failed ({status})")
    return elapsed, usage.ru_maxrss


def peak_rss(argv, env, stdout=None, prepare=None):
    """Peak RSS in KiB of one process, as time(1) reports it: a process
    spawned straight from this one is charged this one's size as well
    (the kernel keeps the larger of the old and new memory at exec)."""
    report = work("peak_rss")
    run_once([tool("time"), "-f", "%M", "-o", report] + argv, env, prepare, stdout)
    with open(report) as f:
        return int(f.read().split()[-1])


def paired(commands, runs=RUNS, warmup=WARMUP):
    """commands: {label: (argv, env, prepare[, stdout])}; runs them in turn, run by run."""
    runs = max(runs, MIN_RUNS)
    times = {label: [] for label in commands}
    for i in range(warmup + runs):
        for label, (argv, env, prepare, *stdout) in commands.items():
            t, _ = run_once(argv, env, prepare, *stdout)
            if i >= warmup:
                times[label].append(t)
    return times


def ratio(times, a, b):
    return statistics.median(x / y for x, y in zip(times[a], times[b]))


def spread(times, a, b):
    """The lower and upper quartile of the per-run ratios of a pair."""
    q = statistics.quantiles([x / y for x, y in zip(times[a], times[b])], n=4)
    return q[0], q[2]


def ms(times, label):
    return f"{statistics.median(times[label]) * 1000:.1f} ms"


ROWS = []
MEDIANS = {}
ARCHIVE_MEMORY = []


def row(work_name, times, mine, refs, target=None):
    """refs: list of labels; target applies to the first reference."""
    for label in [mine] + refs:
        MEDIANS[label] = statistics.median(times[label])
    ratios = [ratio(times, mine, r) for r in refs]
    spreads = [spread(times, mine, r) for r in refs]
    met = "" if target is None else ("met" if ratios[0] <= target else "NOT met")
    ROWS.append((work_name, ms(times, mine), "; ".join(f"{r} {ms(times, r)}" for r in refs),
                 "; ".join(f"{x:.2f}x ({lo:.2f}-{hi:.2f})" for x, (lo, hi) in zip(ratios, spreads)),
                 "" if target is None else f"<= {target}x", met))


def synced_gone(path):
    """No file at `path`, and everything written before on the disk."""
    def prepare():
        if os.path.exists(path):
            os.remove(path)
        os.sync()
    return prepare


def fresh_dir(path):
    def prepare():
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
    return prepare


def copy_of(template, path):
    """A fresh copy of `template` at `path`, on disk before the run, so that
    the run does not pay for writing back the copy (or what ran before)."""
    def prepare():
        shutil.rmtree(path, ignore_errors=True)
        shutil.copytree(template, path, symlinks=True)
    return prepare


def make_day(name, reports):
    """A sample day's data file (in a working folder) and its report text."""
    subprocess.run([tool("make-sample-day"), work(name), "--reports", str(reports)], check=True)
    subprocess.run([tool("make-sample-day"), "--text", work(name + ".txt"), "--reports", str(reports)], check=True)
    return work(name, "Data", "Pacemark.DAT"), work(name + ".txt")


def make_day_text(name, reports):
    """A sample day's report text alone."""
    subprocess.run([tool("make-sample-day"), "--text", work(name + ".txt"), "--reports", str(reports)], check=True)
    return work(name + ".txt")


def pcl_against_copy(cli, env, txt, pcl):
    """The PCL writer and cat of the writer's own output, each into a new file."""
    def gone(path):
        def prepare():
            if os.path.exists(path):
                os.remove(path)
        return prepare
    return {
        "pcl": ([cli, "pcl", txt, work("pcl.out"), "--layout", "G"], env, gone(work("pcl.out"))),
        "cat of its output": ([tool("cat"), pcl], env, gone(work("cat.out")), work("cat.out")),
        # cat copies inside the kernel (copy_file_range); dd moves the bytes
        # through the process, as a writer must.
        "dd of its output": ([tool("dd"), f"if={pcl}", f"of={work('dd.out')}", "bs=1M", "status=none"], env,
                             gone(work("dd.out"))),
    }


def first_paint(env, day):
    """The window's start to its first painted report, on a copy of the day's
    working folder and on an empty one."""
    template = work(f"profile-{day}")
    if not os.path.exists(template):
        os.makedirs(os.path.join(template, "QuillrockData"))
        shutil.copytree(work(day), os.path.join(template, "QuillrockData", "Pacemark"))
    full, empty = work(f"profile-{day}-full"), work(f"profile-{day}-empty")
    return {
        "full day": ([tool("bench-first-paint")], dict(env, USERPROFILE=full, HOME=full), copy_of(template, full)),
        "empty folder": ([tool("bench-first-paint")], dict(env, USERPROFILE=empty, HOME=empty), fresh_dir(empty)),
    }


def virtual_display():
    """A private Xvfb display, so that the window gets its paint and its
    input as on a desktop; (None, None) where Xvfb is not installed."""
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        return None, None
    r, w = os.pipe()
    proc = subprocess.Popen([xvfb, "-displayfd", str(w), "-noreset", "-screen", "0", "1280x1024x24", "-nolisten",
                             "tcp"], pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        got = os.read(r, 16)
        if not got:
            break
        number += got
    os.close(r)
    return proc, ":" + number.decode().strip()


def window_clicks(env, days):
    """Launch to a click on another report shown (the click made as the
    first paint ends), on a copy of each day's working folder, and the
    1,000-report day's first paint; under a virtual display when there is
    one. Returns the times, each day's click-to-shown times in ms and where
    the window ran."""
    proc, display = virtual_display()
    if proc:
        env = dict(env, QT_QPA_PLATFORM="xcb", DISPLAY=display)
    commands, logs = {}, {}
    for day, reports in days:
        template = work(f"profile-{day}")
        if not os.path.exists(template):
            os.makedirs(os.path.join(template, "QuillrockData"))
            shutil.copytree(work(day), os.path.join(template, "QuillrockData", "Pacemark"))
        run = work(f"profile-{day}-click")
        label = f"{reports:,} reports"
        logs[label] = work(f"click-{day}.log")
        commands[label] = ([tool("bench-first-paint")],
                           dict(env, USERPROFILE=run, HOME=run, PACEMARK_BENCH_UNTIL="click",
                                PACEMARK_BENCH_CLICK_LOG=logs[label]), copy_of(template, run))
        if reports == 1000:
            commands["first paint, 1,000 reports"] = (
                [tool("bench-first-paint")], dict(env, USERPROFILE=run, HOME=run), copy_of(template, run))
    try:
        t = paired(commands)
    finally:
        if proc:
            proc.terminate()
            proc.wait()
    latency = {}
    for label, log in logs.items():
        with open(log) as f:
            latency[label] = [float(x) for x in f.read().split()][WARMUP:]
    return t, latency, "Xvfb" if proc else "offscreen"


def pdf_rows(cli, env, txt, ten_txt):
    """render --pdf against the least a PDF of the driver pages costs, at
    1,000 and 10,000 reports; each run writes a new file, synced away first.
    Then its peak memory at 1,000, 10,000 and 34,000 reports (a PDF of some
    58,000 pages), beside the minimal writer's."""
    def commands(text):
        return {
            "render --pdf": ([cli, "render", text, "--layout", "G", "--pdf", work("pdf.out")], env,
                             synced_gone(work("pdf.out"))),
            "minimal PDF writer": ([tool("baseline-pdf-minimal"), text, work("minimal.pdf"), "G"], env,
                                   synced_gone(work("minimal.pdf"))),
        }
    for reports, text in ((1000, txt), (10000, ten_txt)):
        t = paired(commands(text), runs=max(RUNS, 10))
        row(f"render --pdf vs minimal writer, {reports:,} reports", t, "render --pdf", ["minimal PDF writer"], 4.0)
    text34 = make_day_text("pdf34k", 34000)
    for reports, text in ((1000, txt), (10000, ten_txt), (34000, text34)):
        peaks = {"render --pdf": [], "minimal PDF writer": []}
        for _ in range(3):
            for label, (argv, _, prepare) in commands(text).items():
                peaks[label].append(peak_rss(argv, env, prepare=prepare))
        mine, ref = statistics.median(peaks["render --pdf"]), statistics.median(peaks["minimal PDF writer"])
        ROWS.append((f"render --pdf peak memory, {reports:,} reports", f"{mine / 1024:.1f} MiB",
                     f"minimal PDF writer {ref / 1024:.1f} MiB", f"{mine / ref:.2f}x", "<= 64 MiB",
                     "met" if mine <= 64 * 1024 else "NOT met"))
    os.remove(text34)


def main():
    cli = tool("pacemark-cli")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C")
    print("bench/run: making the sample days ...", file=sys.stderr)
    dat, txt = make_day("day", 1000)
    big_dat, _ = make_day("big", 33000)
    size_mb = os.path.getsize(txt) / 1e6

    print("bench/run: timing ...", file=sys.stderr)
    # ---- decode
    t = paired({
        "decode": ([cli, "decode", dat, work("out.txt")], env, None),
        "cp": ([tool("cp"), dat, work("cp.out")], env, None),
        "dd conv=fsync": ([tool("dd"), f"if={dat}", f"of={work('dd.out')}", "bs=1M", "conv=fsync", "status=none"],
                          env, None),
    })
    row("decode", t, "decode", ["dd conv=fsync", "cp"], 1.3)

    # ---- split and list build
    split_dir = work("split")
    csplit = tool("csplit")
    marker = "/[\f\x02]/"
    csplit_twice = [tool("sh"), "-c",
                    f"{csplit} -s -z -n 5 -f {split_dir}/r {txt} '{marker}' '{{*}}' && "
                    f"{csplit} -s -z -n 5 -f {split_dir}/t {txt} '{marker}' '{{*}}'"]
    t = paired({
        "catalogue --no-trim": ([cli, "catalogue", txt, split_dir, "--no-trim"], env, fresh_dir(split_dir)),
        "catalogue": ([cli, "catalogue", txt, split_dir], env, fresh_dir(split_dir)),
        "splitter": ([tool("baseline-split"), txt, split_dir], env, fresh_dir(split_dir)),
        "csplit twice": (csplit_twice, env, fresh_dir(split_dir)),
    })
    row("catalogue --no-trim", t, "catalogue --no-trim", ["splitter"], 1.2)
    row("catalogue (with E trimming)", t, "catalogue", ["splitter", "csplit twice"], 1.4)

    # ---- PCL writer
    pcl = {
        "pcl --layout G": ([cli, "pcl", txt, work("out.pcl"), "--layout", "G"], env, None),
        "streaming PCL writer": ([tool("baseline-pcl"), txt, work("base.pcl")], env, None),
    }
    if shutil.which("enscript"):  # a reference only, when installed
        pcl["enscript -2r"] = ([shutil.which("enscript"), "-2r", "-q", "-p", work("out.ps"), txt], env, None)
    t = paired(pcl)
    row("pcl --layout G", t, "pcl --layout G", [r for r in pcl if r != "pcl --layout G"], 1.3)

    # ---- PCL against a copy of its own bytes, at 10,000 reports; every run
    # writes a new file, as a print job does
    ten_dat, ten_txt = make_day("ten", 10000)
    subprocess.run([cli, "pcl", ten_txt, work("ten.pcl"), "--layout", "G"], check=True)
    t = paired(pcl_against_copy(cli, env, ten_txt, work("ten.pcl")))
    row("pcl --layout G, 10,000 reports", t, "pcl", ["cat of its output", "dd of its output"], 1.3)

    # ---- driver rendering to PDF
    t = paired({
        "render --pdf": ([cli, "render", txt, "--layout", "G", "--pdf", work("out.pdf")], env, None),
        "direct PDF writer": ([tool("baseline-pdf"), txt, work("direct.pdf"), "G"], env, None),
        "QPrinter loop": ([tool("baseline-qprinter"), txt, work("base.pdf")], env, None),
    }, warmup=1)
    row("render --pdf", t, "render --pdf", ["direct PDF writer", "QPrinter loop"], 1.5)

    pdf_rows(cli, env, txt, ten_txt)

    # ---- find in the day: pacemark-cli find on a working folder holding the
    # day's report text (no data file, so nothing is decoded first) against
    # grep over that same text. Both write to a file: grep whose output is
    # /dev/null stops at its first match, which would time its start alone.
    find_dir = work("find-day")
    os.makedirs(find_dir)
    shutil.copy(txt, os.path.join(find_dir, "Pacemark.TXT"))
    t = paired({
        "find": ([cli, "find", "--workdir", find_dir, "Golden Charm"], env, None, work("find.out")),
        "grep -i -F -c": ([tool("grep"), "-i", "-F", "-c", "Golden Charm", txt], env, None, work("grep.out")),
    })
    row("find --workdir (1000 reports)", t, "find", ["grep -i -F -c"], 1.5)
    # The window's find, which reads the listed report files the start-up
    # wrote, against grep over those same files.
    listed_dir = work("find-files")
    os.makedirs(listed_dir)
    listing = subprocess.run([cli, "catalogue", txt, listed_dir], check=True, capture_output=True,
                             text=True).stdout
    with open(work("find-files.list"), "w") as f:
        f.write(listing)
    names = [r.split("\t")[2] for r in listing.splitlines() if r.count("\t") == 2 and r.split("\t")[2]]
    t = paired({
        "find in the files": ([tool("bench-find-files"), listed_dir, work("find-files.list"), "Golden Charm"], env,
                              None, work("find-files.out")),
        "grep -i -F -c files": ([tool("grep"), "-i", "-F", "-c", "Golden Charm"] +
                                [os.path.join(listed_dir, n) for n in names], env, None,
                                work("grep-files.out")),
    })
    row("window's find (listed files)", t, "find in the files", ["grep -i -F -c files"], 1.5)

    # ---- find at 10,000 reports against ripgrep over the same report text,
    # a rare needle and a common one, on every core and on two
    # Both search the very same file: a copy's pages can sit in the page
    # cache in smaller pieces than the original's, and mapping them costs
    # several milliseconds more.
    find_ten = work("find-ten")
    os.makedirs(find_ten)
    shutil.copy(ten_txt, os.path.join(find_ten, "Pacemark.TXT"))
    find_ten_txt = os.path.join(find_ten, "Pacemark.TXT")
    for cores, prefix in (("all cores", []), ("2 cores", [tool("taskset"), "-c", "0,1"])):
        for kind, needle in (("rare", "Golden Charm"), ("common", "Race")):
            t = paired({
                "find": (prefix + [cli, "find", "--workdir", find_ten, needle], env, None, work("find.out")),
                "rg -i -F": (prefix + [tool("rg"), "-i", "-F", needle, find_ten_txt], env, None, work("rg.out")),
            })
            row(f"find, 10,000 reports, {kind} needle, {cores}", t, "find", ["rg -i -F"], 1.2)

    # ---- PCL at 10,000 reports on two cores against dd of its own output
    two = [tool("taskset"), "-c", "0,1"]
    copy = pcl_against_copy(cli, env, ten_txt, work("ten.pcl"))
    t = paired({
        "pcl": (two + copy["pcl"][0], env, copy["pcl"][2]),
        "dd bs=512k": (two + [tool("dd"), f"if={work('ten.pcl')}", f"of={work('dd.out')}", "bs=512k", "status=none"],
                       env, copy["dd of its output"][2]),
    })
    row("pcl --layout G, 10,000 reports, 2 cores", t, "pcl", ["dd bs=512k"], 1.5)

    # ---- window start
    template = work("profile-day")
    os.makedirs(os.path.join(template, "QuillrockData"))
    shutil.copytree(work("day"), os.path.join(template, "QuillrockData", "Pacemark"))
    full, empty = work("profile-full"), work("profile-empty")
    t = paired({
        "full day": ([tool("bench-first-paint")], dict(env, USERPROFILE=full, HOME=full), copy_of(template, full)),
        "empty folder": ([tool("bench-first-paint")], dict(env, USERPROFILE=empty, HOME=empty), fresh_dir(empty)),
        "full day, files written": ([tool("bench-first-paint")],
                                    dict(env, USERPROFILE=full, HOME=full, PACEMARK_BENCH_UNTIL="files"),
                                    copy_of(template, full)),
    })
    row("window: launch to first report painted", t, "full day", ["empty folder"], 2.0)
    row("window: launch to report files written", t, "full day, files written", ["empty folder"])
    # As many runs as any row: the window's start varies by several ms from
    # run to run, more than the day's share of it.
    t = paired(first_paint(env, "ten"))
    row("window: first report painted, 10,000 reports", t, "full day", ["empty folder"], 1.3)
    # The window ready for input at any day: launch to a click on another
    # report shown, at 10,000 and 34,000 reports against the same click on
    # the 1,000-report day; the click's own time (made to shown) beside.
    subprocess.run([tool("make-sample-day"), work("click34k"), "--reports", "34000"], check=True)
    t, clicks, where = window_clicks(env, [("day", 1000), ("ten", 10000), ("click34k", 34000)])
    row(f"window: launch to a click shown ({where}), 1,000 reports", t, "1,000 reports",
        ["first paint, 1,000 reports"])
    for reports in (10000, 34000):
        row(f"window: launch to a click shown ({where}), {reports:,} reports", t, f"{reports:,} reports",
            ["1,000 reports"], 1.5)
    ROWS.append(("window: click to its report shown", f"{statistics.median(clicks['34,000 reports']):.1f} ms",
                 "; ".join(f"{label} {statistics.median(v):.1f} ms" for label, v in clicks.items()), "", "", ""))
    for path in (work("click34k"), work("profile-click34k"), work("profile-click34k-click")):
        shutil.rmtree(path, ignore_errors=True)

    # ---- the window start with a watch list of 50 names (half of them
    # horses of the day, half in none of its reports): the marks follow the
    # first paint, so the paint should not wait for them.
    with open(txt, "rb") as f:
        horses = re.findall(r"^\s*\d+\s+([A-Z][a-z]+(?: [A-Z][a-z]+)+)  ", f.read().decode("cp437"), re.M)
    names = list(dict.fromkeys(horses))[:25] + [f"Absent Horse {i}" for i in range(25)]
    watched = work("profile-watched")
    shutil.copytree(template, watched)
    with open(os.path.join(watched, "QuillrockData", "Pacemark", "Exec", "Pacemark.WCH"), "wb") as f:
        f.write("".join(f"{n}\tnote {i}\r\n" for i, n in enumerate(names)).encode("cp437"))
    t = paired({
        "watched": ([tool("bench-first-paint")], dict(env, USERPROFILE=full, HOME=full), copy_of(watched, full)),
        "no watch list": ([tool("bench-first-paint")], dict(env, USERPROFILE=full, HOME=full),
                          copy_of(template, full)),
        "watched, marks on": ([tool("bench-first-paint")],
                              dict(env, USERPROFILE=full, HOME=full, PACEMARK_BENCH_UNTIL="watch"),
                              copy_of(watched, full)),
        "no watch list, files written": ([tool("bench-first-paint")],
                                         dict(env, USERPROFILE=full, HOME=full, PACEMARK_BENCH_UNTIL="files"),
                                         copy_of(template, full)),
    })
    row("window: first report painted, 50 watched names", t, "watched", ["no watch list"], 1.1)
    row("window: launch to watch marks on", t, "watched, marks on", ["no watch list, files written"])

    # ---- find across a year of archives: 365 archives of 1000-report days,
    # a day apart, against ripgrep over the same files (both into a file).
    year = work("year")
    archives = os.path.join(year, "Archive")
    os.makedirs(archives)
    now = time.time()
    for i in range(365):
        path = os.path.join(archives, f"d{i:03d}.ARC")
        subprocess.run([tool("make-sample-day"), "--text", path, "--reports", "1000", "--seed", str(i + 1),
                        "--day", str(40000 + i)], check=True, stdout=NULL)
        os.utime(path, (now - i * 86400, now - i * 86400))
    few = work("year30")
    os.makedirs(os.path.join(few, "Archive"))
    for i in range(30):
        name = f"d{i:03d}.ARC"
        os.link(os.path.join(archives, name), os.path.join(few, "Archive", name))
    os.sync()
    t = paired({
        "find --archives": ([cli, "find", "--workdir", year, "--archives", "Golden Charm"], env, None,
                            work("archives.out")),
        "rg -i -F": ([tool("rg"), "-i", "-F", "Golden Charm", archives], env, None, work("rg.out")),
    })
    row("find --archives (365 archives)", t, "find --archives", ["rg -i -F"], 1.2)
    peaks = {}
    for label, folder in (("365", year), ("30", few)):
        peaks[label] = max(peak_rss([cli, "find", "--workdir", folder, "--archives", "Golden Charm"], env,
                                    work("archives.out")) for _ in range(3))
    ARCHIVE_MEMORY.append(f"find --archives peak RSS: {peaks['365'] / 1024:.1f} MiB over 365 archives, "
                          f"{peaks['30'] / 1024:.1f} MiB over 30 ({peaks['365'] / peaks['30']:.2f}x; flat: "
                          f"{'met' if peaks['365'] <= 1.2 * peaks['30'] else 'NOT met'})")
    shutil.rmtree(year)
    shutil.rmtree(few)

    # ---- process overhead
    t = paired({
        "date 0": ([cli, "date", "0"], env, None),
        "static hello": ([tool("baseline-hello")], env, None),
        "true": ([tool("true")], env, None),
    })
    row("pacemark-cli date 0", t, "date 0", ["static hello", "true"], 2.0)

    print(f"\n1000-report day: {size_mb:.1f} MB of report text; {RUNS} paired runs per row, each on a synced "
          f"disk; ratios as median (lower-upper quartile)\n")
    header = ("work", "Pacemark", "reference", "ratio", "target", "")
    widths = [max(len(str(r[i])) for r in ROWS + [header]) for i in range(len(header))]
    for r in [header] + ROWS:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())

    for line in ARCHIVE_MEMORY:
        print(line)

    # What the rows would read without the CLI's own start (the loader's
    # work on every library it links), as a reading aid only.
    start = MEDIANS["date 0"] - MEDIANS["static hello"]
    print(f"\nWithout pacemark-cli's start ({start * 1000:.1f} ms more than a static hello), an estimate:")
    for mine, ref in [("decode", "dd conv=fsync"), ("catalogue --no-trim", "splitter"), ("catalogue", "splitter"),
                      ("pcl --layout G", "streaming PCL writer")]:
        print(f"  {mine:22} {(MEDIANS[mine] - start) / MEDIANS[ref]:.2f}x of {ref}")

    # ---- libraries loaded
    print("\nShared objects loaded (LD_DEBUG=libs):")
    for name, argv in [("date 0", [cli, "date", "0"]),
                       ("decode", [cli, "decode", dat, work("out.txt")]),
                       ("pcl", [cli, "pcl", txt, work("out.pcl"), "--layout", "G"])]:
        err = subprocess.run(argv, env=dict(env, LD_DEBUG="libs"), capture_output=True, text=True,
                             errors="replace").stderr
        libs = sorted(set(re.findall(r"calling init: (\S+)", err)))
        qt = [l for l in libs if "libQt6" in l]
        cups = [l for l in libs if "libcups" in l]
        linked = "" if "calling init:" in err else " (statically linked: the loader does not run)"
        print(f"  {name:8} {len(libs):3} objects, {len(qt)} libQt6*, {len(cups)} libcups*{linked}")

    # ---- the 256 MB file
    times, peaks = [], []
    for _ in range(3):
        tt, rss = run_once([cli, "decode", big_dat, work("big.txt")], env)
        times.append(tt)
        peaks.append(rss)
    big_mb = os.path.getsize(big_dat) / 1e6
    print(f"\nDecoding the {big_mb:.0f} MB data file: {statistics.median(times) * 1000:.0f} ms "
          f"({big_mb / 1000 / statistics.median(times):.2f} GB/s whole process), peak RSS {max(peaks) / 1024:.1f} MiB")
    os.remove(work("big.txt"))

    # ---- in-process figures
    out = subprocess.run([tool("bench_day"), "--benchmark_filter=BM_DecodeInMemory", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    rate = json.loads(out)["benchmarks"][0]["bytes_per_second"]
    out = subprocess.run([tool("bench_print"), "--benchmark_filter=BM_ChooseSplit240Blocks",
                          "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    split = json.loads(out)["benchmarks"][0]
    split_us = split["real_time"] * {"ns": 1e-3, "us": 1, "ms": 1e3}[split["time_unit"]]
    print(f"In process: decoder {rate / 1e9:.2f} GB/s (target >= 4); column split of a 240-block page "
          f"{split_us / 1000:.3f} ms (target < 1)")
    # The print preview of a 1000-report day: open to its first page painted,
    # and a turn to a page not painted yet, the slowest mode of each.
    out = subprocess.run([tool("bench_preview"), "--benchmark_format=json"],
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), capture_output=True, text=True,
                         check=True).stdout
    in_ms = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}
    preview = {}
    for b in json.loads(out)["benchmarks"]:
        kind = b["name"].split("/")[0]
        preview[kind] = max(preview.get(kind, 0), b["real_time"] * in_ms[b["time_unit"]])
    opened = preview.get("BM_OpenPreview", float("inf"))
    print(f"Print preview of 1000 reports: open to first page {opened:.0f} ms (target <= 200, "
          f"{'met' if opened <= 200 else 'NOT met'}); page turn {preview.get('BM_TurnPage', float('inf')):.1f} ms")

    # ---- scaling
    print(f"\nScaling (median of {MIN_RUNS} runs; per report, and the ratios of the rows above):")
    print(f"  {'reports':>8}  {'decode':>18}  {'catalogue':>18}  {'pcl --layout G':>18}  {'pcl/cat':>7}  "
          f"{'render --pdf':>18}  {'pdf/direct':>10}  {'first paint/empty':>17}")
    for reports in (100, 1000, 10000):
        d, x = make_day(f"scale{reports}", reports)
        sd = work(f"scale{reports}-split")
        subprocess.run([cli, "pcl", x, work("scale.pcl"), "--layout", "G"], check=True)
        t = paired({
            "decode": ([cli, "decode", d, work("scale.txt")], env, None),
            "catalogue": ([cli, "catalogue", x, sd], env, fresh_dir(sd)),
            **pcl_against_copy(cli, env, x, work("scale.pcl")),
            "render --pdf": ([cli, "render", x, "--layout", "G", "--pdf", work("scale.pdf")], env, None),
            "direct PDF writer": ([tool("baseline-pdf"), x, work("scale-direct.pdf"), "G"], env, None),
            **first_paint(env, f"scale{reports}"),
        }, runs=MIN_RUNS, warmup=1)
        cells = []
        for label in ("decode", "catalogue", "pcl"):
            m = statistics.median(t[label])
            cells.append(f"{m * 1000:8.1f} ms {m * 1e6 / reports:6.1f} us")
        cells.append(f"{ratio(t, 'pcl', 'cat of its output'):6.2f}x")
        m = statistics.median(t["render --pdf"])
        cells.append(f"{m * 1000:8.1f} ms {m * 1e6 / reports:6.1f} us")
        cells.append(f"{ratio(t, 'render --pdf', 'direct PDF writer'):9.2f}x")
        cells.append(f"{ratio(t, 'full day', 'empty folder'):16.2f}x")
        print(f"  {reports:>8}  " + "  ".join(cells))


if __name__ == "__main__":
    main()
