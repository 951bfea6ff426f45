#!/usr/bin/python3
"""Each window of the real program, at a fixed time with fixed data under Xvfb and openbox, looks as
its reviewed reference in tests/data/pictures does. On a mismatch the picture taken and the
difference are written to pictures-actual/ in the working folder, for a person to look at.

    system_pictures.py BUILD_DIR/tiktak
"""
import os
import shutil
import subprocess
import sys
import tempfile

import pictures
from xdesktop import check, summary

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCES = os.path.join(HERE, "data", "pictures")
# Colour distance below which two pixels count as the same (antialiasing), and how many pixels may
# differ beyond it: a control moved by 2 px or a changed caption differs in far more.
FUZZ = "3%"
MAX_PIXELS = 4


def differing_pixels(reference, actual, diff):
    done = subprocess.run(["compare", "-metric", "AE", "-fuzz", FUZZ, reference, actual, diff],
                          capture_output=True, text=True)
    if done.returncode > 1:  # 1: the pictures differ; 2: they could not be compared (a size)
        return None
    return int(float(done.stderr.split()[0]))


def main():
    taken = tempfile.mkdtemp()
    pictures.take(os.path.abspath(sys.argv[1]), taken, framed=False)
    kept = os.path.abspath("pictures-actual")
    for name in pictures.NAMES:
        reference = os.path.join(REFERENCES, name + ".png")
        actual = os.path.join(taken, name + ".png")
        diff = os.path.join(taken, name + ".diff.png")
        count = differing_pixels(reference, actual, diff)
        same = count is not None and count <= MAX_PIXELS
        check(same, "%s: %s pixels differ from the reference" % (name, "a different size:" if count is None else count))
        if not same:
            os.makedirs(kept, exist_ok=True)
            for f in (actual, diff):
                if os.path.exists(f):
                    shutil.copy(f, kept)
            print("     the picture taken and the difference are in " + kept)
    shutil.rmtree(taken, ignore_errors=True)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
