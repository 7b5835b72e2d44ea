#!/usr/bin/env python3
"""Writes the built-in resource files of resources/ (CP437, CR LF).

Run from anywhere:  python3 tools/make_resources.py
The outputs are committed; rerun this after changing a text here.

The performance-line layout below is the one tools/sample_day.cpp writes
(columns counted from 1):
   1-3 days since the previous race   5-9 date       11-13 track code
  15-16 track condition   17-19 track speed   21-25 distance   26 surface
  28-30 early, 31-33 middle, 34-36 late pace rating
  42 and 64 the graph box sides (0xB3), 51 the reference line, the final
  figure a block mark, one column per two points
  66-68 trainer, 69 "+" for a new trainer   70-71 horses beaten
  73-80 race-strength triplet
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'resources')

V = '\u2502'   # 0xB3
H = '\u2500'   # 0xC4
BLOCK = '\u2588'  # 0xDB, the full block: the driver modes print it as "*"

BOX_TOP = '\u250c' + H * 8 + '\u252c' + H * 12 + '\u2510'     # 23 characters
BOX_BOTTOM = '\u2514' + H * 8 + '\u2534' + H * 12 + '\u2518'  # 23 characters


def pad(s, n):
    assert len(s) <= n, (s, n)
    return s + ' ' * (n - len(s))


def put(line, col, text):
    """Puts text into line (a list) at 1-based column col."""
    for i, ch in enumerate(text):
        line[col - 1 + i] = ch


def graph(fig, par):
    cells = [' '] * 21              # columns 43..63
    cells[51 - 43] = V              # the reference line
    col = 51 + round((fig - par) / 2)
    col = max(43, min(63, col))
    cells[col - 43] = BLOCK
    return ''.join(cells)


def perf_line(days, date, trk, cond, spd, dist, surf, e, m, l, fig, par, trn, new_trn, beaten, s3):
    left = '%3d %5s %3s %2s%3d %4.1ff %s%3d%3d%3d' % (days, date, trk, cond, spd, dist, surf, e, m, l)
    line = pad(left, 41) + V + graph(fig, par) + V
    line += ' %3s%s%2d %2d-%2d-%2d' % (trn, '+' if new_trn else ' ', beaten, *s3)
    assert len(line) == 80 and line[41] == V and line[63] == V, line
    return line


def horse_top(num, name, weight, ml):
    left = '%2d  %-20s %3d  ML %-5s' % (num, name, weight, ml)
    line = pad(left, 41) + BOX_TOP + ' Trn Bt Strength'
    assert len(line) == 80
    return line


def horse_bottom():
    return ' ' * 41 + BOX_BOTTOM


def horse_block(num, name, weight, ml, par, races):
    lines = [horse_top(num, name, weight, ml)]
    for r in races:
        if isinstance(r, str):
            lines.append(r)
        else:
            lines.append(perf_line(*r[:11], par, *r[11:]))
    lines.append(horse_bottom())
    return lines


def double_box(rows, width=80):
    inner = width - 2
    out = ['\u2554' + '\u2550' * inner + '\u2557']
    for r in rows:
        out.append('\u2551' + pad(r, inner) + '\u2551')
    out.append('\u255a' + '\u2550' * inner + '\u255d')
    return out


def centred(text, width=78):
    left = (width - len(text)) // 2
    return ' ' * left + text


def write(name, lines):
    data = ''.join(l + '\r\n' for l in lines).encode('cp437')
    assert b'\x1a' not in data and b'\x01' not in data
    with open(os.path.join(OUT, name), 'wb') as f:
        f.write(data)
    return len(data)


# ---------------------------------------------------------------- A (and X)

def odds_field(v):
    s = '%4.1f' % v
    if s[0] == ' ' and s[1] == '0':
        s = '  ' + s[2:]
    return s[:4]


A_CELL_CAPTION = 'mk  E  M  L   F  '
ODDS_RULE = H * 2 + '\u252c' + H * 4 + '\u252c' + H   # columns 70 to 78


def a_header_line():
    line = ' No ' + pad('Horse', 12) + ' ' + A_CELL_CAPTION * 3 + ' ' + ODDS_RULE + '  '
    assert len(line) == 80 and line[69:78] == ODDS_RULE
    return line


def a_row(num, name, cells, fair, pace):
    line = '%3d %s ' % (num, pad(name[:12], 12))
    for mk, e, m, l, f, best in cells:
        line += '%2s%3d%3d%3d%4d%s ' % (mk, e, m, l, f, best)
    line += ' ' + odds_field(fair) + ' ' + odds_field(pace) + '  '
    assert len(line) == 80 and line[71] == '.' and line[76] == '.', line
    return line

def a_report():
    rule = H * 78
    lines = []
    lines += double_box([centred('PACEMARK-A   ' + H + '   HOW TO READ THE A REPORT')])
    lines += [
        '',
        ' The A report shows every horse of a race on one line, with the pace and',
        ' speed of its three most recent races, newest first, and two odds columns.',
        '',
        ' Each race a horse has run is cut into three segments:',
        '',
        '      \u250c' + H * 14 + '\u252c' + H * 14 + '\u252c' + H * 14 + '\u2510',
        '      ' + V + '    EARLY     ' + V + '    MIDDLE    ' + V + '     LATE     ' + V,
        '      ' + V + ' start to the ' + V + ' first call to' + V + ' second call  ' + V,
        '      ' + V + '  first call  ' + V + ' second call  ' + V + ' to the wire  ' + V,
        '      \u2514' + H * 14 + '\u2534' + H * 14 + '\u2534' + H * 14 + '\u2518',
        '',
        ' E, M and L are the pace ratings of the three segments: the higher the',
        ' number, the faster the horse ran that part of the race. F, the final',
        ' speed figure, rates the whole race on the same scale.',
        '',
    ]
    lines += [
        ' ' * 69 + 'Fair Pace',
        a_header_line(),
        a_row(4, 'Example Lass', [('t ', 81, 86, 90, 88, '*'), ('  ', 79, 84, 83, 82, ' '),
                                 ('od', 74, 80, 85, 80, ' ')], 2.5, 4.0),
        a_row(6, 'Quiet Rover', [('  ', 85, 83, 78, 86, '+'), ('g ', 80, 80, 76, 79, ' '),
                                  ('  ', 82, 81, 77, 80, ' ')], 0.8, 1.5),
        '                 ' + H * 16 + ' ' + H * 16 + ' ' + H * 16,
        '                     last race       race before       third back',
    ]
    lines += [
        '',
        ' MARKS IN FRONT OF A RACE (mk)',
        '   o   off track: the race was run on a wet or sealed surface',
        '   t   turf race',
        '   d   distance change: that race was at least a furlong longer or',
        '       shorter than today\'s',
        '   g   long gap: the horse had been away 60 days or more before that race',
        '',
        ' MARKS AFTER A FIGURE',
        '   *   the best final figure shown for today\'s field',
        '   +   the second-best final figure',
        '',
        ' THE ODDS COLUMNS',
        '   Fair   the horse\'s chance on its final figures, written as odds to 1',
        '   Pace   its chance on its pace ratings alone, written the same way',
        '          In each column the chances of the field add up to one. A value',
        '          below 1 is written without its zero:  .8 is 4 to 5.',
        '',
        ' SCRATCHES',
        '   Open the report with ScratchX, delete the lines of the horses that are',
        '   out, or mark them with "!", and press OK: both odds columns of every',
        '   table are worked out again from the horses that remain.',
        '',
        ' ' + rule,
    ]
    return lines


# ---------------------------------------------------------------- E
def e_sample():
    par = 84
    races = [
        (21, '05Nov', 'Tam', 'ft', 14, 8.5, 'D', 88, 91, 84, 92, 'Kel', False, 4, (92, 88, 85)),
        (35, '01Oct', 'Tam', 'gd', 9, 8.0, 'D', 85, 87, 80, 86, 'Kel', False, 6, (88, 86, 84)),
        (28, '27Aug', 'Del', 'fm', 11, 8.5, 'T', 80, 82, 79, 81, 'Dro', True, 2, (90, 87, 81)),
        (63, '30Jul', 'Del', 'sy', 17, 6.0, 'D', 90, 84, 70, 74, 'Dro', False, 0, (83, 80, 79)),
        (14, '28May', 'Prx', 'ft', 12, 7.0, 'D', 86, 88, 83, 85, 'Mav', False, 5, (86, 85, 82)),
    ]
    return par, races


def e_report():
    lines = []
    lines += double_box([centred('PACEMARK-E   ' + H + '   READING THE PERFORMANCE LINES')])
    lines += [
        '',
        ' Every race of the E report opens with a header box:',
        '',
    ]
    lines += double_box([
        ' Tam  Race  5   Post  2:40    8.5f Dirt     Allowance     Purse 32,000',
        ' Par 84     Field of 9     3yo and up, fillies and mares',
    ])
    lines += [
        '',
        ' Then each horse has a graph box with its recent races, newest first, one',
        ' performance line per race:',
        '',
    ]
    par, races = e_sample()
    block = horse_block(3, 'Silver Pennant', 122, '5-2', par, races)

    # Captions above: text on the left, a hook down to its column.
    above = [(76, 'race strength: the figures of the first three home'),
             (70, 'horses beaten'),
             (67, 'trainer, "+" when the horse has a new one'),
             (55, 'final figure (' + BLOCK + '), one column per two points'),
             (51, 'reference line: the par figure of today\'s race')]
    bars = []
    for col, text in above:
        row = [' '] * 80
        for b in bars:
            row[b - 1] = V
        head = ' ' + text + ' '
        put(row, 1, head + H * (col - 1 - len(head)))
        row[col - 1] = '\u2510'
        lines.append(''.join(row).rstrip())
        bars.append(col)
    row = [' '] * 80
    for b in bars:
        row[b - 1] = 'v'
    lines.append(''.join(row).rstrip())

    lines += block

    # Captions below: an arrow up from its column, text to the right.
    below = [(35, 'late pace rating'),
             (32, 'middle pace rating'),
             (29, 'early pace rating'),
             (27, 'surface: D dirt, T turf, A all-weather'),
             (23, 'distance in furlongs'),
             (18, 'track speed: how fast the surface ran that day'),
             (15, 'track condition: ft fast, gd good, sy sloppy,'),
             (12, 'track of the race'),
             (7, 'date of the race'),
             (2, 'days between this race and the one before')]
    row = [' '] * 80
    for col, _ in below:
        row[col - 1] = '^'
    lines.append(''.join(row).rstrip())
    pending = [c for c, _ in below]
    for col, text in below:
        pending.remove(col)
        row = [' '] * 80
        for b in pending:
            row[b - 1] = V
        row[col - 1] = '\u2514'
        put(row, col + 1, H + ' ' + text)
        lines.append(''.join(row).rstrip())
        if col == 15:
            row = [' '] * 80
            for b in pending:
                row[b - 1] = V
            put(row, col + 3, ' my muddy, fm firm, yl yielding, sf soft')
            lines.append(''.join(row).rstrip())
    lines += [
        '',
        ' THE GRAPH BOX',
        '   The box plots each race\'s final figure against the reference line, so',
        '   a horse that runs to today\'s par shows its marks on the line; better',
        '   races stand to the right of it. The box keeps the number of lines set',
        '   under Options (7 unless changed); older races are left out of the',
        '   report on view and in print, and come back when the limit is raised.',
        '',
        ' RACE-STRENGTH NUMBERS',
        '   The triplet gives the final figures earned by the first three horses',
        '   home in that race. Three high numbers mean a strong field all the way',
        '   down; one high number and two low ones mean a lone good winner. A horse',
        '   that beat many others in a race with a strong triplet ran better than',
        '   its own figure alone may show.',
        '',
        ' A second sample, without captions:',
        '',
    ]
    par2 = 78
    lines += horse_block(7, 'Northern Quill', 118, '12-1', par2, [
        (42, '20Oct', 'GGx', 'fm', 8, 8.5, 'T', 77, 80, 86, 83, 'Brn', False, 7, (85, 83, 80)),
        (18, '08Sep', 'GGx', 'fm', 6, 8.0, 'T', 75, 79, 84, 80, 'Brn', False, 3, (84, 81, 80)),
        '                  wide into the stretch, closed late',
        (25, '21Aug', 'SAx', 'ft', 15, 6.5, 'D', 82, 76, 72, 71, 'Brn', False, 1, (80, 78, 74)),
        (90, '27May', 'SAx', 'ft', 13, 6.0, 'D', 80, 78, 74, 73, 'Ost', False, 2, (79, 77, 75)),
        (30, '27Feb', 'LRC', 'my', 21, 6.0, 'D', 70, 72, 75, 68, 'Ost', True, 0, (76, 74, 71)),
        (21, '28Jan', 'LRC', 'ft', 11, 5.5, 'D', 74, 73, 71, 70, 'Ost', False, 4, (75, 72, 70)),
    ])
    lines += ['', ' ' + H * 78]
    return lines


# ---------------------------------------------------------------- B
def b_report():
    lines = [' Pacemark-B   sample block', '']
    lines += horse_block(1, 'Harbor Lantern', 120, '3-1', 80, [
        (28, '10Nov', 'Aqu', 'ft', 10, 7.0, 'D', 84, 86, 82, 85, 'Tal', False, 5, (86, 85, 83)),
        (21, '20Oct', 'Aqu', 'gd', 12, 6.5, 'D', 82, 84, 80, 82, 'Tal', False, 3, (85, 82, 80)),
        (35, '29Sep', 'Bel', 'ft', 8, 7.0, 'D', 80, 83, 81, 81, 'Tal', False, 4, (83, 81, 79)),
        (49, '25Aug', 'Sar', 'sy', 19, 6.0, 'D', 86, 80, 73, 75, 'Ven', True, 1, (82, 80, 78)),
    ])
    lines.append('')
    lines += horse_block(2, 'Copper Ridge', 118, '9-2', 80, [
        (14, '17Nov', 'Aqu', 'ft', 10, 8.0, 'D', 78, 81, 85, 83, 'Ruk', False, 6, (84, 83, 81)),
        (30, '03Nov', 'Bel', 'fm', 7, 8.5, 'T', 76, 80, 84, 80, 'Ruk', False, 2, (83, 81, 80)),
        (21, '04Oct', 'Bel', 'fm', 9, 8.0, 'T', 75, 78, 83, 79, 'Ruk', False, 3, (81, 80, 79)),
    ])
    lines.append('')
    lines += horse_block(3, 'Quiet Meridian', 116, '6-1', 80, [
        (7, '24Nov', 'Aqu', 'ft', 10, 6.0, 'D', 90, 85, 76, 79, 'Sol', False, 2, (83, 80, 79)),
        (63, '17Nov', 'Aqu', 'ft', 11, 6.0, 'D', 88, 83, 77, 78, 'Sol', False, 4, (80, 78, 77)),
    ])
    return lines


# ---------------------------------------------------------------- Z
# The post-time schedule: five tracks of the track-group table, one line per
# race in post-time order. The sample-day generator uses the same tracks,
# race counts, post times and distances (keep the two in step).
SCHEDULE_TRACKS = [  # code, races, first post (minutes after noon), minutes between races
    ('Aqu', 9, 30, 30),
    ('Tam', 9, 50, 28),
    ('Prx', 8, 55, 27),
    ('FGx', 9, 70, 30),
    ('GGx', 8, 285, 27),
]
DISTANCES = [6.0, 5.5, 7.0, 8.5, 6.5, 8.0, 9.0, 6.0, 5.0, 7.0, 8.5, 6.0, 10.0]


def race_distance(track_index, race):
    return DISTANCES[(track_index * 3 + race * 5) % len(DISTANCES)]


def race_turf(track_index, race):
    return (track_index + race) % 4 == 3


def post_time(minutes_after_noon):
    h = 12 + minutes_after_noon // 60
    m = minutes_after_noon % 60
    h12 = h - 12 if h > 12 else h
    return '%2d:%02d' % (h12, m)


def schedule():
    races = []
    for ti, (code, count, first, step) in enumerate(SCHEDULE_TRACKS):
        for r in range(1, count + 1):
            races.append((first + (r - 1) * step, ti, r, code))
    races.sort(key=lambda t: (t[0], t[1]))
    lines = []
    for t, ti, r, code in races:
        line = ' ' * 8 + post_time(t) + ' - ' + '%2d' % r + ' ' + code + '  - ' + \
            '%4.1ff' % race_distance(ti, r) + ' ' + ('T' if race_turf(ti, r) else ' ')
        line = pad(line, 40)
        assert len(line) == 40
        lines.append(line)
    assert len(lines) == 43
    return lines


def main():
    sizes = {
        'A-Report.HLP': write('A-Report.HLP', a_report()),
        'E-Report.HLP': write('E-Report.HLP', e_report()),
        'B-Report.HLP': write('B-Report.HLP', b_report()),
        'DuzaDump.LST': write('DuzaDump.LST', schedule()),
    }
    assert sizes['DuzaDump.LST'] == 1806, sizes
    for name, size in sizes.items():
        print('%-14s %5d bytes' % (name, size))
    return 0


if __name__ == '__main__':
    sys.exit(main())
