#!/usr/bin/env python3
"""palettes: how well the colours of each palette tell apart, for normal
colour vision and for the three dichromacies.

    tools/levelgen/palettes.py              # every palette; status 1 when a pair is too close
    tools/levelgen/palettes.py dawn dusk    # some of them
    tools/levelgen/palettes.py --markdown   # the closest pairs as a markdown table (docs/levels.md)

For each pair of colours of a palette (and each colour against the used grey
that terminal removals leave) it gives the CIEDE2000 difference as seen with
normal vision and through simulations of deuteranopia, protanopia and
tritanopia (Machado, Oliveira and Fernandes 2009, severity 1, applied to
linear RGB). A pair closer than MIN_DELTA_E in any of the four fails the
palette; levelgen refuses a level whose palette fails.
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MIN_DELTA_E = 10.0
USED = [0.82, 0.82, 0.80]  # assets/materials/Used.json

SIMULATIONS = {
    "deuteranopia": [[0.367322, 0.860646, -0.227968],
                     [0.280085, 0.672501, 0.047413],
                     [-0.011820, 0.042940, 0.968881]],
    "protanopia": [[0.152286, 1.052583, -0.204868],
                   [0.114503, 0.786281, 0.099216],
                   [-0.003882, -0.048116, 1.051998]],
    "tritanopia": [[1.255528, -0.076749, -0.178779],
                   [-0.078411, 0.930809, 0.147602],
                   [0.004733, 0.691367, 0.303900]],
}
VISIONS = ["normal"] + list(SIMULATIONS)


def to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def to_srgb(c):
    c = min(1.0, max(0.0, c))
    return 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055


def simulate(rgb, matrix):
    lin = [to_linear(c) for c in rgb]
    return [to_srgb(sum(m * v for m, v in zip(row, lin))) for row in matrix]


def lab(rgb):
    r, g, b = (to_linear(c) for c in rgb)
    x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047
    y = 0.2126 * r + 0.7152 * g + 0.0722 * b
    z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883
    f = lambda t: t ** (1 / 3) if t > 216 / 24389 else (24389 / 27 * t + 16) / 116
    fx, fy, fz = f(x), f(y), f(z)
    return 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)


def delta_e2000(c1, c2):
    L1, a1, b1 = lab(c1)
    L2, a2, b2 = lab(c2)
    C1, C2 = math.hypot(a1, b1), math.hypot(a2, b2)
    Cm = (C1 + C2) / 2
    G = 0.5 * (1 - math.sqrt(Cm ** 7 / (Cm ** 7 + 25 ** 7)))
    a1p, a2p = (1 + G) * a1, (1 + G) * a2
    C1p, C2p = math.hypot(a1p, b1), math.hypot(a2p, b2)
    h1p = math.degrees(math.atan2(b1, a1p)) % 360
    h2p = math.degrees(math.atan2(b2, a2p)) % 360
    dLp, dCp = L2 - L1, C2p - C1p
    dh = h2p - h1p
    if C1p * C2p == 0:
        dh = 0
    elif dh > 180:
        dh -= 360
    elif dh < -180:
        dh += 360
    dHp = 2 * math.sqrt(C1p * C2p) * math.sin(math.radians(dh / 2))
    Lm, Cmp = (L1 + L2) / 2, (C1p + C2p) / 2
    if C1p * C2p == 0:
        hm = h1p + h2p
    elif abs(h1p - h2p) <= 180:
        hm = (h1p + h2p) / 2
    else:
        hm = (h1p + h2p + 360) / 2 if h1p + h2p < 360 else (h1p + h2p - 360) / 2
    T = (1 - 0.17 * math.cos(math.radians(hm - 30)) + 0.24 * math.cos(math.radians(2 * hm))
         + 0.32 * math.cos(math.radians(3 * hm + 6)) - 0.20 * math.cos(math.radians(4 * hm - 63)))
    dtheta = 30 * math.exp(-(((hm - 275) / 25) ** 2))
    Rc = 2 * math.sqrt(Cmp ** 7 / (Cmp ** 7 + 25 ** 7))
    Sl = 1 + 0.015 * (Lm - 50) ** 2 / math.sqrt(20 + (Lm - 50) ** 2)
    Sc, Sh = 1 + 0.045 * Cmp, 1 + 0.015 * Cmp * T
    Rt = -math.sin(math.radians(2 * dtheta)) * Rc
    return math.sqrt((dLp / Sl) ** 2 + (dCp / Sc) ** 2 + (dHp / Sh) ** 2 + Rt * (dCp / Sc) * (dHp / Sh))


def pairs(palette):
    colours = dict(palette["colours"])
    colours["(used)"] = USED
    names = list(colours)
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            ca, cb = colours[a], colours[b]
            yield a, b, delta_e2000(ca, cb), {k: delta_e2000(simulate(ca, m), simulate(cb, m))
                                              for k, m in SIMULATIONS.items()}


def too_close(palette):
    """The pairs of a palette closer than MIN_DELTA_E in any vision:
    [(a, b, vision, difference)]."""
    out = []
    for a, b, d, s in pairs(palette):
        for vision, v in [("normal", d)] + list(s.items()):
            if v < MIN_DELTA_E:
                out.append((a, b, vision, v))
    return out


def load():
    with open(os.path.join(HERE, "palettes.json")) as f:
        return json.load(f)


def main(argv):
    palettes = load()
    names = [a for a in argv if not a.startswith("--")]
    unknown = [n for n in names if n not in palettes]
    if unknown:
        print("palettes: no palette %s (known: %s)" % (", ".join(unknown), ", ".join(palettes)), file=sys.stderr)
        return 2
    markdown = "--markdown" in argv
    bad = 0
    if markdown:
        print("| palette | colours | closest pair (normal) | (deuteranopia) | (protanopia) | (tritanopia) |")
        print("|---|---|---|---|---|---|")
    for name, p in palettes.items():
        if names and name not in names:
            continue
        rows = list(pairs(p))
        if markdown:
            def closest(key):
                a, b, d, s = min(rows, key=lambda r: r[2] if key is None else r[3][key])
                return "%s/%s %.1f" % (a, b, d if key is None else s[key])
            print("| %s | %s | %s |" % (name, ", ".join(p["colours"]),
                                        " | ".join(closest(k) for k in [None] + list(SIMULATIONS))))
            continue
        print("palette %s" % name)
        for a, b, d, s in rows:
            worst = min([d] + list(s.values()))
            flag = "  TOO CLOSE" if worst < MIN_DELTA_E else ""
            if worst < MIN_DELTA_E:
                bad += 1
            print("  %-10s %-10s normal %5.1f  deuteranopia %5.1f  protanopia %5.1f  tritanopia %5.1f%s" % (
                a, b, d, s["deuteranopia"], s["protanopia"], s["tritanopia"], flag))
    if bad:
        print("%d pairs closer than %.0f (CIEDE2000)" % (bad, MIN_DELTA_E), file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
