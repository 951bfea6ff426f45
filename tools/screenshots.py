#!/usr/bin/python3
"""Takes the pictures of every window of the real program under Xvfb and openbox, at a fixed time
with fixed data: the references of the picture test (tests/data/pictures, without the window
manager's frames) and the README's screenshots (docs/, framed), with the same code.

    tests/with-pulse.sh /usr/bin/python3 tools/screenshots.py BUILD_DIR/tiktak
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import pictures  # noqa: E402


def main():
    binary = os.path.abspath(sys.argv[1])
    pictures.take(binary, os.path.join(HERE, "..", "tests", "data", "pictures"), framed=False)
    pictures.take(binary, os.path.join(HERE, "..", "docs"), framed=True)


if __name__ == "__main__":
    main()
