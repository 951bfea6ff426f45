#!/usr/bin/env python3
"""Checks that each folder of the program includes only from the folders it may build on.

Usage: tools/check_includes.py [SOURCE_DIR]
Prints every include that breaks a rule and exits with 1 if there is one.
"""
import pathlib
import re
import sys

# What each folder's code may include of the project's own, besides its own folder. The windows
# (clock/, alarms/, dialogs/) and the program entries may include anything.
MAY_INCLUDE = {
    "platform": set(),  # system services: the desktop, files, time; nothing above them
    "sound": {"platform"},  # the sound server's stream, the WAV reader, the alert sound
    "controls": {"platform"},  # stand-in controls: no sound, no windows
    "speech": {"platform", "sound"},  # the spoken numbers and their player: no control
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.M)


def broken_rules(root):
    for folder, allowed in MAY_INCLUDE.items():
        for path in sorted((root / folder).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for match in INCLUDE.finditer(path.read_text(encoding="utf-8")):
                target = match.group(1)
                if target != folder and target not in allowed:
                    line = path.read_text(encoding="utf-8").count("\n", 0, match.start()) + 1
                    yield f"{path.relative_to(root)}:{line}: {folder}/ may not include {target}/"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    missing = [folder for folder in MAY_INCLUDE if not (root / folder).is_dir()]
    if missing:
        print("no such folder: " + ", ".join(missing))
        return 1
    broken = list(broken_rules(root))
    for line in broken:
        print(line)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
