#!/usr/bin/python3
"""Measures every caption of every window in each candidate face for the windows' designed sans
("MS Sans Serif", "Arial"), through the caption test, and prints how many do not fit and the
least room left over.

    /usr/bin/python3 tools/font_widths.py BUILD_DIR [FACE ...]
"""
import os
import re
import subprocess
import sys

LINE = re.compile(r'(fits|DOES NOT FIT): (.*) needs (\d+) x (\d+) of (\d+) x (\d+)')


# The captions the designed sizes leave least room for.
TIGHT = ["Говорить время каждые 15 мин", "Прозрачность", "День недели"]


def measure(test, face):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TIKTAK_TEST_SANS=face)
    out = subprocess.run([test], env=env, capture_output=True, text=True).stdout
    return [m.groups() for m in LINE.finditer(out)]


def main():
    build = sys.argv[1]
    faces = sys.argv[2:] or ["Liberation Sans", "DejaVu Sans", "DejaVu Sans Condensed", "Nimbus Sans",
                             "Liberation Sans Narrow"]
    test = os.path.join(build, "tests", "tst_captions")
    print("| face (what fontconfig gives) | captions | too wide | too tall | " + " | ".join(TIGHT) + " |")
    print("|---|---|---|---|" + "---|" * len(TIGHT))
    for face in faces:
        resolved = subprocess.run(["fc-match", "-f", "%{family[0]}", face], capture_output=True, text=True).stdout
        rows = measure(test, face)
        wide = sum(1 for r in rows if int(r[2]) > int(r[4]))
        tall = sum(1 for r in rows if int(r[3]) > int(r[5]))
        tight = []
        for caption in TIGHT:
            r = next(r for r in rows if '"%s"' % caption in r[1])
            tight.append("%s of %s px" % (r[2], r[4]))
        print("| %s (%s) | %d | %d | %d | %s |" % (face, resolved, len(rows), wide, tall, " | ".join(tight)))


if __name__ == "__main__":
    main()
