#!/usr/bin/python3
"""Takes the README's screenshots of the real program under Xvfb and openbox.

    /usr/bin/python3 tools/screenshots.py BUILD_DIR/tiktak docs/
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from xdesktop import find_window, start_display, xdotool  # noqa: E402


def shoot(path, x, y, w, h):
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", path], check=True)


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
    finally:
        for p in (clock, wm, xvfb):
            if p and p.poll() is None:
                p.kill()
                p.wait()


if __name__ == "__main__":
    main()
