#!/usr/bin/env python3
"""Checks that each folder of the program includes only from the folders it may build on.

Usage: tools/check_includes.py [SOURCE_DIR]
Prints every include that breaks a rule and exits with 1 if there is one.
"""
import pathlib
import re
import sys

# What each folder's code may include of the project's own, besides its own folder: the layers
# below it, as CMakeLists.txt links them (one library per folder). The first five need no display.
# Only the program entries (Project1.cpp, tiktak-say.cpp), the tests, the benchmarks and the
# fuzzers may include anything.
MAY_INCLUDE = {
    "platform": set(),  # system services: files, time, the bus; nothing above them
    "sound": {"platform"},  # the sound server's stream, the WAV reader, the alert sound
    "speech": {"platform", "sound"},  # the spoken numbers and their player
    "settings": {"platform"},  # the settings model: every value of lum_Clock.INI
    "schedule": {"platform"},  # the alarm model: records, file, reminders' state, snoozes
    "desktop": {"platform"},  # the window system's services
    "controls": {"platform", "desktop"},  # stand-in controls: no sound, no windows, no model
    "dialogs": {"platform", "desktop", "controls", "settings"},  # the settings, never the clock's window
    "alarms": {"platform", "desktop", "controls", "settings", "schedule", "sound"},  # never the clock
    "clock": {"platform", "desktop", "controls", "settings", "speech", "sound", "dialogs"},  # never the alarms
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
