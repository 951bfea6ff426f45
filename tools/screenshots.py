#!/usr/bin/python3
"""Takes the README's screenshots of the real program under Xvfb and openbox: both faces, the menu,
the alarm list and the alarm editor.

    /usr/bin/python3 tools/screenshots.py BUILD_DIR/tiktak docs/
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from xdesktop import find_window, start_display, xdotool, xprop  # noqa: E402

ALARMS = """[Global Options]
AlarmCount=3
[Alarm1]
Message=Позвонить маме
Time=19:30
PlaySound=1
Recurring=0
[Alarm2]
Message=Вынести мусор
Time=08:15
PlaySound=0
Recurring=2
[Alarm3]
Message=Зубной врач
Time=10:40
PlaySound=1
Recurring=8
Date=21.12.2026
"""


def shoot(path, x, y, w, h):
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", path], check=True)


def wait_for_window(name, timeout=5):
    end = time.time() + timeout
    while time.time() < end:
        found = xdotool("search", "--onlyvisible", "--name", name).split()
        if found:
            return found[0]
        time.sleep(0.05)
    sys.exit("no window named %s" % name)


def geometry(window):
    """Where the window's own area is on the screen (inside any frame), and its size."""
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    values = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def origin(window):
    return geometry(window)[:2]


def shoot_framed(window, path):
    """The window with the frame the window manager gave it."""
    time.sleep(0.7)  # mapped, then framed and painted
    x, y, w, h = geometry(window)
    extents = xprop("-id", window, "_NET_FRAME_EXTENTS").split("=")[-1]
    left, right, top, bottom = (int(v) for v in extents.split(",")) if "," in extents else (0, 0, 0, 0)
    shoot(path, x - left, y - top, w + left + right, h + top + bottom)


def main():
    binary, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.makedirs(out, exist_ok=True)
    xvfb, wm = start_display()
    config = tempfile.mkdtemp()
    env = dict(os.environ, XDG_CONFIG_HOME=config)
    env.pop("QT_QPA_PLATFORM", None)
    # Ten past ten, as watchmakers show their dials.
    env.update(LD_PRELOAD="/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1", FAKETIME="@2026-12-13 10:08:37",
               FAKETIME_DONT_FAKE_MONOTONIC="1")
    subprocess.run(["xsetroot", "-solid", "#5a7da8"], check=False)
    os.makedirs(os.path.join(config, "tiktak"))
    clock = None
    try:
        with open(os.path.join(config, "tiktak", "Alarms.ini"), "w") as f:
            f.write(ALARMS)
        for face, settings in (("digital", "digital=1\nanalog=0"), ("analog", "digital=0\nanalog=1")):
            with open(os.path.join(config, "tiktak", "lum_Clock.INI"), "w") as f:
                f.write("[Posit_Form]\nleft=420\nTop=320\n[Check_digital]\n%s\n" % settings)
            clock = subprocess.Popen([binary], env=env)
            if find_window(clock.pid, 10) is None:
                sys.exit("the clock did not show")
            time.sleep(1)
            shoot(os.path.join(out, face + ".png"), 410, 310, 207, 152)
            if face == "digital":
                xdotool("mousemove", "440", "335", "click", "3")
                time.sleep(0.5)
                shoot(os.path.join(out, "menu.png"), 400, 300, 300, 300)
            clock.kill()
            clock.wait()
        # The alarm list and its editor open in the middle of the screen: the clock, always on top,
        # sits aside in the corner.
        with open(os.path.join(config, "tiktak", "lum_Clock.INI"), "w") as f:
            f.write("[Posit_Form]\nleft=820\nTop=20\n[Check_digital]\ndigital=1\nanalog=0\n")
        clock = subprocess.Popen([binary], env=env)
        if find_window(clock.pid, 10) is None:
            sys.exit("the clock did not show")
        xdotool("mousemove", str(820 + 130), str(20 + 6), "click", "1")  # the alarms button
        alarms = wait_for_window("Будильники$")
        shoot_framed(alarms, os.path.join(out, "alarms.png"))
        x, y = origin(alarms)
        xdotool("mousemove", str(x + 150), str(y + 24), "click", "1")  # the second alarm
        xdotool("mousemove", str(x + 48 + 32), str(y + 169 + 11), "click", "1")  # "изменить"
        shoot_framed(wait_for_window("Добавить/Изменить$"), os.path.join(out, "editor.png"))
    finally:
        for p in (clock, wm, xvfb):
            if p and p.poll() is None:
                p.kill()
                p.wait()


if __name__ == "__main__":
    main()
