#!/usr/bin/python3
"""Draw the program's icon, an alarm clock, as SVG and as PNGs in the sizes a
Linux desktop looks for.

    /usr/bin/python3 tools/make_icon.py [OUT_DIR]     # default: resources/icons

Writes OUT_DIR/tiktak.svg and OUT_DIR/hicolor/<n>x<n>/apps/tiktak.png for n in
16, 32, 48, 64, 128 and 256.  Both come from one list of circles and round-capped
strokes on a 256-unit square; the PNGs are rendered from it with numpy, sampled
several times per pixel for smooth edges: the same bytes on every run.
"""

import math
import os
import sys

from make_pictures import BELL as GOLD, BELL_LIGHT as GOLD_LIGHT, CLOCK_LIGHT as RED_LIGHT, \
    CLOCK_RED as RED, FACE, NAVY, np, png  # the colours of the alarms button's clock

SIZES = [16, 32, 48, 64, 128, 256]

TICK = (120, 120, 150)

CX, CY = 128.0, 142.0  # the dial's centre


def hand(angle_deg, length):
    """The end of a hand from the centre; 0 degrees is twelve, clockwise."""
    a = math.radians(angle_deg)
    return CX + length * math.sin(a), CY - length * math.cos(a)


def shapes():
    """Back to front: ("circle", cx, cy, r, colour) and ("stroke", x1, y1, x2, y2, width, colour)."""
    s = [
        # The feet.
        ("stroke", 80, 206, 54, 238, 18, NAVY),
        ("stroke", 176, 206, 202, 238, 18, NAVY),
        # The hammer's stand and the handle on top.
        ("stroke", 128, 44, 128, 20, 12, NAVY),
        ("stroke", 104, 18, 152, 18, 14, NAVY),
        # The two bells, each with a glint.
        ("circle", 58, 62, 40, NAVY),
        ("circle", 58, 62, 32, GOLD),
        ("circle", 48, 50, 10, GOLD_LIGHT),
        ("circle", 198, 62, 40, NAVY),
        ("circle", 198, 62, 32, GOLD),
        ("circle", 188, 50, 10, GOLD_LIGHT),
        # The case, lit from the upper left, and the face.
        ("circle", CX, CY, 100, NAVY),
        ("circle", CX, CY, 92, RED),
        ("circle", CX - 8, CY - 8, 76, RED_LIGHT),
        ("circle", CX, CY, 76, RED),
        ("circle", CX, CY, 72, FACE),
    ]
    for hour in range(12):
        inner = 54 if hour % 3 == 0 else 60
        x1, y1 = hand(hour * 30, inner)
        x2, y2 = hand(hour * 30, 64)
        s.append(("stroke", x1, y1, x2, y2, 8 if hour % 3 == 0 else 5, TICK if hour % 3 else NAVY))
    # Ten past ten.
    s.append(("stroke", CX, CY, *hand(-60, 38), 12, NAVY))
    s.append(("stroke", CX, CY, *hand(60, 56), 8, NAVY))
    s.append(("circle", CX, CY, 9, RED))
    return s


def svg():
    hexc = "#%02x%02x%02x".__mod__
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
           "<title>tiktak</title>"]
    for s in shapes():
        if s[0] == "circle":
            _, cx, cy, r, c = s
            out.append('<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (cx, cy, r, hexc(c)))
        else:
            _, x1, y1, x2, y2, w, c = s
            out.append('<line x1="%.2f" y1="%.2f" x2="%.2f" y2="%.2f" stroke="%s" stroke-width="%g" '
                       'stroke-linecap="round"/>' % (x1, y1, x2, y2, hexc(c), w))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def render(size):
    """RGBA, size x size: every shape drawn opaque on a fine grid, then averaged per pixel."""
    n = max(4, 64 // size)  # samples per pixel along each side
    grid = size * n
    unit = 256.0 / grid
    yy, xx = np.mgrid[0:grid, 0:grid]
    px, py = (xx + 0.5) * unit, (yy + 0.5) * unit
    rgb = np.zeros((grid, grid, 3))
    cover = np.zeros((grid, grid), bool)
    for s in shapes():
        if s[0] == "circle":
            _, cx, cy, r, c = s
            inside = (px - cx) ** 2 + (py - cy) ** 2 <= r * r
        else:
            _, x1, y1, x2, y2, w, c = s
            dx, dy = x2 - x1, y2 - y1
            t = np.clip(((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy), 0, 1)
            inside = (px - x1 - t * dx) ** 2 + (py - y1 - t * dy) ** 2 <= (w / 2) ** 2
        rgb[inside] = c
        cover |= inside
    alpha = cover.reshape(size, n, size, n).mean(axis=(1, 3))
    weighted = (rgb * cover[..., None]).reshape(size, n, size, n, 3).sum(axis=(1, 3))
    counts = cover.reshape(size, n, size, n).sum(axis=(1, 3))[..., None]
    colour = np.where(counts > 0, weighted / np.maximum(counts, 1), 0)
    img = np.zeros((size, size, 4), np.uint8)
    img[..., :3] = np.round(colour).astype(np.uint8)
    img[..., 3] = np.round(alpha * 255).astype(np.uint8)
    return img


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "icons")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "tiktak.svg"), "w") as f:
        f.write(svg())
    for size in SIZES:
        folder = os.path.join(out, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "tiktak.png"), "wb") as f:
            f.write(png(render(size)))


if __name__ == "__main__":
    main()
