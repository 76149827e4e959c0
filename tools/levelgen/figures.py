#!/usr/bin/env python3
"""figures: the table of every level's solver figures in docs/levels.md.

    tools/levelgen/figures.py            # solve every level of ORDER and rewrite the table
    tools/levelgen/figures.py --check    # exit 1 when the table is not what the solver says now

It also redraws the curve (tools/levelgen/curve.py --plot).
Each level is explored by build/quindle-solve (with --report, into a folder of
its own; the level's solution file is not touched). The table goes between the
markers <!-- figures --> and <!-- /figures --> of docs/levels.md, the palette
table (tools/levelgen/palettes.py --markdown) between <!-- palettes --> and
<!-- /palettes -->.
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DOC = os.path.join(ROOT, "docs", "levels.md")
SOLVE = os.path.join(ROOT, "build", "quindle-solve")

sys.path.insert(0, HERE)
import levelgen  # noqa: E402


def hardness(d):
    """One number for the curve: more states, a smaller chance that random
    choices win, and more targets make a level harder."""
    return math.log2(max(d["states"], 1)) + 6 * (1 - d["randomWinChance"]) + 0.3 * d["targets"]


def solve_all(levels):
    out = {}
    work = tempfile.mkdtemp(prefix="quindle-figures-")
    try:
        for name in levels:
            report = os.path.join(work, name + ".report.json")
            r = subprocess.run([SOLVE, name, "--quiet", "--workers", "2", "--out", os.path.join(work, name + ".json"),
                                "--report", report], capture_output=True, text=True)
            if not os.path.exists(report):
                sys.exit("figures: quindle-solve %s failed:\n%s%s" % (name, r.stdout, r.stderr))
            with open(report) as f:
                out[name] = json.load(f)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return out


def table(levels, figures):
    rows = ["| level | title | targets | states | winning orders | losing orders | views to win | branching "
            "| dead ends (first after) | random play wins | hardness | room | shapes | palette |",
            "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for name in levels:
        d = figures[name]
        level = levelgen.parse(os.path.join(levelgen.LEVELS, name + ".level"))
        first = "" if d["firstDeadEndDepth"] < 0 else " (%d)" % d["firstDeadEndDepth"]
        shapes = sorted({o["shape"] for o in level.targets + level.props})
        rows.append("| %s | %s | %d | %d | %.0f | %.0f | %d-%d | %.2f | %d%s | %.0f%% | %.1f | %s | %s | %s |" % (
            name, level.title + (" (one line)" if level.oneline else ""), d["targets"], d["states"],
            d["winningRuns"], d["losingRuns"], d["shortestWin"], d["longestWin"], d["branching"], d["deadEnds"],
            first, 100 * d["randomWinChance"], hardness(d), levelgen.room_kind(level), ", ".join(shapes),
            level.palette))
    return "\n".join(rows)


def replace_between(text, marker, body):
    start, end = "<!-- %s -->" % marker, "<!-- /%s -->" % marker
    a, b = text.find(start), text.find(end)
    if a < 0 or b < a:
        sys.exit("figures: docs/levels.md has no %s ... %s markers" % (start, end))
    return text[:a + len(start)] + "\n" + body + "\n" + text[b:]


def main(argv):
    if not os.path.exists(SOLVE):
        sys.exit("figures: build quindle-solve first (scripts/build)")
    levels = [n for k, n, _ in levelgen.read_order()
              if k == "level" and os.path.exists(os.path.join(levelgen.LEVELS, n + ".level"))]
    figures = solve_all(levels)
    palettes = subprocess.run([sys.executable, os.path.join(HERE, "palettes.py"), "--markdown"],
                              capture_output=True, text=True).stdout.strip()
    with open(DOC) as f:
        old = f.read()
    new = replace_between(replace_between(old, "figures", table(levels, figures)), "palettes", palettes)
    if "--check" in argv:
        if new != old:
            print("figures: docs/levels.md is not current; run tools/levelgen/figures.py", file=sys.stderr)
            return 1
        return 0
    if new != old:
        with open(DOC, "w") as f:
            f.write(new)
        print("figures: wrote docs/levels.md")
    # The curve's picture, from the table just written.
    return subprocess.call([sys.executable, os.path.join(HERE, "curve.py"), "--plot"])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
