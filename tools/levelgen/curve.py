#!/usr/bin/env python3
"""curve: the rules the level set keeps, and a picture of its difficulty curve.

    tools/levelgen/curve.py --check   # every rule below; one line per broken rule, status 1 when any is
    tools/levelgen/curve.py --plot    # docs/images/level-curve.svg from the figures table of docs/levels.md
    tools/levelgen/curve.py --check --doc PATH   # the table of another copy of the page

The figures are those of the table in docs/levels.md (tools/levelgen/figures.py
writes it from the solver; a test keeps it current). The rules:

- at least MIN_LEVELS levels;
- the chance that random play wins never rises by more than MAX_RISE points from
  one level to the next, starts at START_AT_LEAST % or more and ends under END_UNDER %;
- from level FIRST_REAL on, every level needs two camera views or more to win
  and has a dead end, and only a level marked `oneline` has a single winning
  order (at most one level in six);
- at least MIN_ROOMS room layouts, no two neighbouring levels laid out alike;
- at least MIN_SHAPES shapes each used in MIN_SHAPE_LEVELS levels or more;
- every palette passes the palette check, at least MIN_PALETTES palettes, none
  used by more than two levels in a row.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DOC = os.path.join(ROOT, "docs", "levels.md")
PLOT = os.path.join(ROOT, "docs", "images", "level-curve.svg")
sys.path.insert(0, HERE)
import levelgen  # noqa: E402
import palettes as palette_check  # noqa: E402

MIN_LEVELS = 30
MAX_RISE = 10
START_AT_LEAST = 95
END_UNDER = 10
FIRST_REAL = 5
MIN_ROOMS = 12
MIN_SHAPES, MIN_SHAPE_LEVELS = 5, 4
MIN_PALETTES = 12
DOC_IN_USE = [DOC]


def table():
    """The figures table's rows as dicts, by the header's column names."""
    with open(DOC_IN_USE[0]) as f:
        text = f.read()
    a, b = text.find("<!-- figures -->"), text.find("<!-- /figures -->")
    lines = [l for l in text[a:b].splitlines() if l.startswith("|")]
    cells = lambda l: [c.strip() for c in l.strip().strip("|").split("|")]
    head = cells(lines[0])
    return [dict(zip(head, cells(l))) for l in lines[2:]]


def levels():
    """(figures row, parsed description) for each level of ORDER, in order."""
    rows = {r["level"]: r for r in table()}
    out = []
    for kind, name, _ in levelgen.read_order():
        if kind != "level":
            continue
        level = levelgen.parse(os.path.join(levelgen.LEVELS, name + ".level"))
        out.append((name, rows.get(name), level))
    return out


def broken_rules():
    out = []
    ls = levels()
    missing = [n for n, r, _ in ls if r is None]
    if missing:
        return ["no row in the figures table for %s: run tools/levelgen/figures.py" % ", ".join(missing)]
    if len(ls) < MIN_LEVELS:
        out.append("%d levels, fewer than %d" % (len(ls), MIN_LEVELS))
    win = [float(r["random play wins"].rstrip("%")) for _, r, _ in ls]
    for k in range(1, len(ls)):
        if win[k] - win[k - 1] > MAX_RISE:
            out.append("%s: random play wins %.0f%%, up %.0f points from %s" % (
                ls[k][0], win[k], win[k] - win[k - 1], ls[k - 1][0]))
    if win[0] < START_AT_LEAST:
        out.append("%s: random play wins %.0f%%, the first level wants %d%% or more" % (ls[0][0], win[0],
                                                                                     START_AT_LEAST))
    if win[-1] >= END_UNDER:
        out.append("%s: random play wins %.0f%%, the last level wants under %d%%" % (ls[-1][0], win[-1], END_UNDER))
    onelines = 0
    for k, (name, r, level) in enumerate(ls, 1):
        if k < FIRST_REAL:
            continue
        fewest = int(r["views to win"].split("-")[0])
        if fewest < 2:
            out.append("%s: wins in %d view; from level %d on a win takes two or more" % (name, fewest, FIRST_REAL))
        if int(r["dead ends (first after)"].split()[0]) < 1:
            out.append("%s: no dead end; from level %d on every level has one" % (name, FIRST_REAL))
        if int(r["winning orders"]) == 1:
            if not level.oneline:
                out.append("%s: a single winning order, and not marked oneline" % name)
            onelines += 1
    if onelines > len(ls) // 6:
        out.append("%d single-order levels, more than one in six" % onelines)
    rooms = [levelgen.room_kind(level) for _, _, level in ls]
    if len(set(rooms)) < MIN_ROOMS:
        out.append("%d room layouts, fewer than %d" % (len(set(rooms)), MIN_ROOMS))
    for k in range(1, len(ls)):
        if rooms[k] == rooms[k - 1]:
            out.append("%s and %s: both rooms are %s" % (ls[k - 1][0], ls[k][0], rooms[k]))
    uses = {}
    for _, _, level in ls:
        for shape in {o["shape"] for o in level.targets + level.props}:
            uses[shape] = uses.get(shape, 0) + 1
    common = [s for s, n in uses.items() if n >= MIN_SHAPE_LEVELS]
    if len(common) < MIN_SHAPES:
        out.append("%d shapes in %d levels or more (%s), fewer than %d" % (
            len(common), MIN_SHAPE_LEVELS, ", ".join(sorted(common)), MIN_SHAPES))
    all_palettes = palette_check.load()
    used = [level.palette for _, _, level in ls]
    for p in sorted(set(used)):
        close = palette_check.too_close(all_palettes[p])
        if close:
            a, b, vision, d = close[0]
            out.append("palette %s fails its check: %s and %s are %.1f apart (%s)" % (p, a, b, d, vision))
    if len(set(used)) < MIN_PALETTES:
        out.append("%d palettes, fewer than %d" % (len(set(used)), MIN_PALETTES))
    for k in range(2, len(ls)):
        if used[k] == used[k - 1] == used[k - 2]:
            out.append("%s to %s: three levels in a row with palette %s" % (ls[k - 2][0], ls[k][0], used[k]))
    return out


def svg():
    """The curve: random play's chance to win, level by level, with the
    tutorials' places and the levels that have a dead end marked."""
    ls = levels()
    win = [float(r["random play wins"].rstrip("%")) for _, r, _ in ls]
    dead = [int(r["dead ends (first after)"].split()[0]) > 0 for _, r, _ in ls]
    w, h, left, right, top, bottom = 760, 360, 60, 20, 40, 50
    x = lambda k: left + (w - left - right) * k / max(len(ls) - 1, 1)
    y = lambda v: top + (h - top - bottom) * (1 - v / 100)
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
           'font-family="sans-serif" font-size="12">' % (w, h, w, h),
           '<rect width="%d" height="%d" fill="#fbf8f2"/>' % (w, h),
           '<text x="%d" y="22" font-size="15" fill="#333">How often random play wins, level by level</text>' % left]
    for v in range(0, 101, 20):
        out.append('<line x1="%d" y1="%.1f" x2="%d" y2="%.1f" stroke="#ddd"/>' % (left, y(v), w - right, y(v)))
        out.append('<text x="%d" y="%.1f" text-anchor="end" fill="#555">%d%%</text>' % (left - 8, y(v) + 4, v))
    for k, (name, _, _) in enumerate(ls):
        n = int(re.sub(r"[^0-9]", "", name) or k + 1)
        if n == 1 or n % 5 == 0:
            out.append('<text x="%.1f" y="%d" text-anchor="middle" fill="#555">%d</text>' % (x(k), h - bottom + 18, n))
    out.append('<text x="%d" y="%d" text-anchor="middle" fill="#555">level</text>' % ((left + w - right) // 2,
                                                                                       h - 10))
    pts = " ".join("%.1f,%.1f" % (x(k), y(v)) for k, v in enumerate(win))
    out.append('<polyline points="%s" fill="none" stroke="#d0644e" stroke-width="2.5"/>' % pts)
    for k, v in enumerate(win):
        fill = "#d0644e" if dead[k] else "#fbf8f2"
        out.append('<circle cx="%.1f" cy="%.1f" r="4" fill="%s" stroke="#d0644e" stroke-width="1.5"/>' % (
            x(k), y(v), fill))
    out.append('<text x="%d" y="%d" fill="#555">filled: the level has a dead end</text>' % (w - right - 200, top - 8))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main(argv):
    if "--doc" in argv and argv.index("--doc") + 1 < len(argv):
        DOC_IN_USE[0] = argv[argv.index("--doc") + 1]
    if "--plot" in argv:
        text = svg()
        old = open(PLOT).read() if os.path.exists(PLOT) else None
        if old != text:
            with open(PLOT, "w") as f:
                f.write(text)
            print("curve: wrote %s" % os.path.relpath(PLOT, ROOT))
        return 0
    if "--check" in argv:
        bad = broken_rules()
        for line in bad:
            print("curve: %s" % line, file=sys.stderr)
        return 1 if bad else 0
    print(__doc__.strip().splitlines()[0])
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
