#!/usr/bin/python3
"""Draw the picture buttons along the top edge of the clock's window, and the
pictures of the options dialog's two face buttons.

    /usr/bin/python3 tools/make_pictures.py [OUT_DIR]     # default: resources/pictures

The clock's buttons are pixel art on white.  The clock leaves out every pixel of
a picture's lower-left colour, so each picture's lower-left pixel is white, no
shape is anti-aliased into the white around it, and no pixel inside a shape is
pure white.  The dialog's face buttons are ordinary buttons that draw their
picture over the button face: those have an alpha channel instead.  Needs only
numpy (python3-numpy, installed if missing), zlib and struct: the same bytes on
every run.
"""

import os
import struct
import subprocess
import sys
import zlib

try:
    import numpy as np
except ImportError:  # Debian's python3-numpy, through apt-get as root or with sudo
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "-q", "python3-numpy"], check=True,
                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    import numpy as np

WHITE = (255, 255, 255)
NAVY = (5, 7, 59)            # outlines, and the face of the square tiles
GREEN = (66, 248, 2)         # the question mark
YELLOW = (255, 214, 10)
TAB_TOP = (86, 136, 240)     # the tabs' blue, lit from above
TAB_BOTTOM = (22, 50, 158)
TAB_LIGHT = (150, 186, 255)  # their raised rim
TAB_DARK = (12, 26, 104)


# ---------------------------------------------------------------- drawing

def canvas(width, height):
    return np.full((height, width, 3), 255, np.uint8)


def edge_of(mask):
    """Pixels of the shape with a side neighbour outside it (or beyond the picture)."""
    m = np.pad(mask, 1, constant_values=False)
    inside = m[:-2, 1:-1] & m[2:, 1:-1] & m[1:-1, :-2] & m[1:-1, 2:]
    return mask & ~inside


def raised(img, mask, top, bottom, light, dark, outline=NAVY):
    """Fills a shape as a raised key: an outline, a lit upper-left rim, a shaded
    lower-right rim, and a body running from `top` to `bottom` colour."""
    edge = edge_of(mask)
    body = mask & ~edge
    rim = edge_of(body)
    h = img.shape[0]
    rows = np.nonzero(body.any(axis=1))[0]
    y0, y1 = rows[0], rows[-1]
    for y in range(h):
        t = 0.0 if y1 == y0 else min(max((y - y0) / (y1 - y0), 0.0), 1.0)
        colour = [round(a + (b - a) * t) for a, b in zip(top, bottom)]
        img[y][body[y]] = colour
    # Lit where the outline runs above or left of the rim, unless it also runs below or right.
    e = np.pad(edge, 1, constant_values=True)
    lit = rim & (e[:-2, 1:-1] | e[1:-1, :-2]) & ~(e[2:, 1:-1] | e[1:-1, 2:])
    shaded = rim & ~lit
    img[lit] = light
    img[shaded] = dark
    img[edge] = outline


def stamp(img, x, y, art, colours, shadow=None):
    """Draws rows of characters at (x, y): '.' is left alone, every other
    character is looked up in `colours`; `shadow` falls one pixel down-right."""
    rows = art.strip("\n").split("\n")
    if shadow is not None:
        for j, row in enumerate(rows):
            for i, c in enumerate(row):
                if c != "." and not _solid(rows, i + 1, j + 1):
                    img[y + j + 1, x + i + 1] = shadow
    for j, row in enumerate(rows):
        for i, c in enumerate(row):
            if c != ".":
                img[y + j, x + i] = colours[c]


def _solid(rows, i, j):
    return 0 <= j < len(rows) and 0 <= i < len(rows[j]) and rows[j][i] != "."


def disc(width, height, cx, cy, r):
    """Pixels whose centres lie within r of (cx, cy)."""
    yy, xx = np.mgrid[0:height, 0:width]
    return (xx + 0.5 - cx) ** 2 + (yy + 0.5 - cy) ** 2 <= r * r


def tab_mask(width, height, bottom, round_left=True, round_right=True):
    """A tab hanging from the top edge; bottom[x] is the last row of column x.
    Its lower corners are cut by one pixel."""
    mask = np.zeros((height, width), bool)
    for x in range(width):
        mask[: bottom[x] + 1, x] = True
    if round_left:
        mask[bottom[0], 0] = False
    if round_right:
        mask[bottom[-1], width - 1] = False
    return mask


def tab(img, mask):
    raised(img, mask, TAB_TOP, TAB_BOTTOM, TAB_LIGHT, TAB_DARK)


def tile(img):
    """A square key: navy face, rounded corners, lit upper-left rim."""
    h, w = img.shape[:2]
    mask = np.ones((h, w), bool)
    for x, y in [(0, 0), (1, 0), (0, 1)]:
        for cx, cy in [(x, y), (w - 1 - x, y), (x, h - 1 - y), (w - 1 - x, h - 1 - y)]:
            mask[cy, cx] = False
    raised(img, mask, NAVY, NAVY, (74, 86, 178), (1, 2, 22), outline=(2, 3, 30))


# ---------------------------------------------------------------- pictures

def settings():
    w, h = 48, 14
    img = canvas(w, h)
    # From four rows at its thin end to the full height near its right end.
    bottom = [min(3 + (x * 10 + 18) // 36, h - 1) for x in range(w)]
    tab(img, tab_mask(w, h, bottom))
    stamp(img, 40, 2, """
##
##
##
##
##
..
##
##
""", {"#": YELLOW}, shadow=NAVY)
    return img


def alarms():
    img = canvas(17, 14)
    tile(img)
    gold, glint = (232, 178, 30), (255, 236, 120)
    stamp(img, 5, 3, """
...o...
..oho..
.oohoo.
.ohooo.
.ohooo.
ooooooo
...o...
""", {"o": gold, "h": glint}, shadow=(1, 2, 22))
    return img


def about():
    img = canvas(17, 14)
    tile(img)
    stamp(img, 6, 2, """
.###.
##.##
...##
..##.
.##..
.##..
.....
.##..
""", {"#": GREEN}, shadow=(1, 2, 22))
    return img


def close():
    w, h = 28, 15
    img = canvas(w, h)
    tab(img, tab_mask(w, h, [h - 1] * w))
    stamp(img, 10, 3, """
##....##
###..###
.######.
..####..
..####..
.######.
###..###
##....##
""", {"#": YELLOW}, shadow=NAVY)
    return img


CLOCK_RED = (218, 44, 36)
CLOCK_LIGHT = (255, 128, 96)
CLOCK_DARK = (128, 16, 20)
FACE = (250, 246, 226)
BELL = (242, 190, 34)
BELL_LIGHT = (255, 240, 140)


# The clock puts the say-time picture at x 107, over the last three columns of the seconds
# (x 98-110): those stay white, so that the digits show through.
SECONDS_COLUMNS = 3


def face_tab():
    w, h = 48, 26
    img = canvas(w, h)
    left = SECONDS_COLUMNS
    mask = np.zeros((h, w), bool)
    mask[:, left:] = tab_mask(w - left, h, [h - 1] * (w - left))
    for x, y in [(left + 1, h - 1), (left, h - 2), (w - 2, h - 1), (w - 1, h - 2)]:
        mask[y, x] = False
    tab(img, mask)
    return img


def bells_and_feet(img, left, right, top, feet_y):
    """Two bells and two feet."""
    stamp(img, left, top, """
.kkk.
kbhbk
kbbbk
kkkkk
""", {"k": NAVY, "b": BELL, "h": BELL_LIGHT})
    stamp(img, right - 4, top, """
.kkk.
kbhbk
kbbbk
kkkkk
""", {"k": NAVY, "b": BELL, "h": BELL_LIGHT})
    stamp(img, left + 1, feet_y, """
.kk
kk.
""", {"k": NAVY})
    stamp(img, right - 3, feet_y, """
kk.
.kk
""", {"k": NAVY})


def face_analog():
    img = face_tab()
    h, w = img.shape[:2]
    cx, cy = 24.0, 14.0
    bells_and_feet(img, 15, 32, 3, 21)
    stamp(img, 22, 3, """
kkkk
.kk.
""", {"k": NAVY})  # the hammer between the bells
    case = disc(w, h, cx, cy, 8.2)
    face = disc(w, h, cx, cy, 5.9)
    raised(img, case, CLOCK_RED, CLOCK_RED, CLOCK_LIGHT, CLOCK_DARK)
    img[face] = FACE
    # Ticks at twelve, three, six and nine; the hands at ten past ten.
    for x, y in [(23, 9), (24, 9), (29, 13), (29, 14), (23, 18), (24, 18), (18, 13), (18, 14)]:
        img[y, x] = (150, 150, 170)
    for x, y in [(23, 13), (24, 13), (23, 14), (24, 14),      # the centre
                 (22, 12), (21, 12), (20, 11),                # the hour hand, to ten
                 (25, 12), (26, 11), (27, 10)]:               # the minute hand, to two
        img[y, x] = NAVY
    return img


LCD = (18, 40, 26)
LCD_ON = (104, 255, 120)
DIGITS = {
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"],
    "7": ["###", "..#", ".#.", ".#.", ".#."],
    "3": ["###", "..#", ".##", "..#", "###"],
}


def face_digital():
    img = face_tab()
    h, w = img.shape[:2]
    case = np.zeros((h, w), bool)
    case[6:22, 10:38] = True
    for x, y in [(10, 6), (37, 6), (10, 21), (37, 21)]:
        case[y, x] = False
    bells_and_feet(img, 12, 35, 3, 21)
    raised(img, case, CLOCK_RED, CLOCK_RED, CLOCK_LIGHT, CLOCK_DARK)
    img[9:19, 13:35] = NAVY
    img[10:18, 14:34] = LCD
    x = 15
    for c in "12:30":
        if c == ":":
            img[12, x] = img[15, x] = LCD_ON
            x += 2
            continue
        for j, row in enumerate(DIGITS[c]):
            for i, p in enumerate(row):
                if p == "#":
                    img[11 + j, x + i] = LCD_ON
        x += 4
    return img


# ---------------------------------------------------------------- the options dialog's face buttons

def transparent(width, height):
    return np.zeros((height, width, 4), np.uint8)


def paint(img, mask, colour, alpha=None):
    """Paints an RGBA picture where mask is set; alpha (0..1 per pixel) blends the edge."""
    a = mask.astype(float) if alpha is None else alpha
    a = a[..., None]
    rgb = img[..., :3].astype(float)
    old = img[..., 3:].astype(float) / 255
    new_alpha = a + old * (1 - a)
    mixed = (np.array(colour, float) * a + rgb * old * (1 - a)) / np.maximum(new_alpha, 1e-9)
    img[..., :3] = np.where(a > 0, np.round(mixed), rgb).astype(np.uint8)
    img[..., 3] = np.round(new_alpha[..., 0] * 255).astype(np.uint8)


def disc_cover(width, height, cx, cy, r, n=4):
    """How much of each pixel lies within r of (cx, cy), sampled n x n times."""
    yy, xx = np.mgrid[0:height * n, 0:width * n]
    inside = ((xx + 0.5) / n - cx) ** 2 + ((yy + 0.5) / n - cy) ** 2 <= r * r
    return inside.reshape(height, n, width, n).mean(axis=(1, 3))


# Seven segments in a 5 x 9 cell: (rows, columns) of each.
SEGMENTS = {
    "a": ([0], [1, 2, 3]), "b": ([1, 2, 3], [4]), "c": ([5, 6, 7], [4]), "d": ([8], [1, 2, 3]),
    "e": ([5, 6, 7], [0]), "f": ([1, 2, 3], [0]), "g": ([4], [1, 2, 3]),
}
LIT = {"0": "abcdef", "1": "bc", "2": "abged"}
LCD_OFF = (26, 52, 34)


def latch_digital():
    """A digital readout showing 12:01, 32 x 22."""
    w, h = 32, 22
    img = transparent(w, h)
    case = np.ones((h, w), bool)
    for x, y in [(0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)]:
        case[y, x] = False
    paint(img, case, NAVY)
    panel = np.zeros((h, w), bool)
    panel[2:h - 2, 2:w - 2] = True
    paint(img, panel, LCD)
    top = 6
    for x, c in [(4, "1"), (10, "2"), (18, "0"), (24, "1")]:
        for seg, (rows, cols) in SEGMENTS.items():
            for r in rows:
                for col in cols:
                    img[top + r, x + col, :3] = LCD_ON if seg in LIT[c] else LCD_OFF
    img[top + 2, 16, :3] = img[top + 6, 16, :3] = LCD_ON
    return img


def latch_analog():
    """A clock dial, 20 x 20, showing ten past ten."""
    w = h = 20
    img = transparent(w, h)
    paint(img, np.ones((h, w), bool), NAVY, disc_cover(w, h, 10, 10, 9.8))
    paint(img, np.ones((h, w), bool), FACE, disc_cover(w, h, 10, 10, 8.4))
    ticks = [(9, 2), (10, 2), (17, 9), (17, 10), (9, 17), (10, 17), (2, 9), (2, 10)]
    hands = [(9, 9), (10, 9), (9, 10), (10, 10),            # the centre
             (8, 8), (7, 7), (6, 7), (5, 6),                # the hour hand, to ten
             (11, 8), (12, 7), (13, 6), (14, 5), (15, 4)]   # the minute hand, to two
    for x, y in ticks:
        img[y, x, :3] = (150, 150, 170)
    for x, y in hands:
        img[y, x, :3] = NAVY
    img[10, 10, :3] = CLOCK_RED
    return img


# The clock's buttons: key-coloured on white.
PICTURES = {
    "settings.png": settings,
    "alarms.png": alarms,
    "about.png": about,
    "close.png": close,
    "face_analog.png": face_analog,
    "face_digital.png": face_digital,
}

# The dialog's face buttons: with an alpha channel.
BUTTON_PICTURES = {
    "latch_digital.png": latch_digital,
    "latch_analog.png": latch_analog,
}


# ---------------------------------------------------------------- PNG

def png(img):
    """An 8-bit RGB or RGBA PNG (by the array's last axis), unfiltered rows, no ancillary chunks."""
    h, w, channels = img.shape
    colour_type = {3: 2, 4: 6}[channels]
    raw = b"".join(b"\x00" + img[y].tobytes() for y in range(h))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "pictures")
    os.makedirs(out, exist_ok=True)
    for name, draw in PICTURES.items():
        img = draw()
        assert tuple(img[-1, 0]) == WHITE, name + ": the lower-left pixel must be white"
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(img))
    for name, draw in BUTTON_PICTURES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(draw()))


if __name__ == "__main__":
    main()
