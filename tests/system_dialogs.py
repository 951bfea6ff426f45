#!/usr/bin/python3
"""The options dialog and the about box of the real program on a real X server with a window
manager and a compositor (Xvfb + openbox + xcompmgr), driven with the mouse and keyboard: the
clock made translucent at level 128 through the dialog blends with the desktop, the clock's seconds
go on while the dialog is open, and the about box is an oval the desktop shows around and clicks
pass through.

    tests/with-pulse.sh /usr/bin/python3 tests/system_dialogs.py BUILD_DIR/tiktak
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

from system_alarms import geometry
from xdesktop import (check, click, compositing, end_processes, exit_code, find_window, start_compositor,
                      start_display, summary, wait_gone, xdotool)

CLOCK_AT = (100, 50)       # where the settings put the clock, away from the centred dialogs
LEVEL = 128


def screenshot(path):
    """The whole screen as an array of rows of RGB."""
    subprocess.run(["import", "-window", "root", path], check=True)
    out = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return np.frombuffer(out, np.uint8).reshape(768, 1024, 3).astype(int)


def window_under(x, y):
    xdotool("mousemove", str(x), str(y))
    time.sleep(0.1)
    shell = xdotool("getmouselocation", "--shell")
    return dict(l.split("=") for l in shell.split("\n"))["WINDOW"]


def main():
    binary = os.path.abspath(sys.argv[1])
    xvfb, wm = start_display()
    comp = start_compositor()
    clock = None
    try:
        check(compositing(), "a compositor runs")
        config = tempfile.mkdtemp()
        os.makedirs(os.path.join(config, "tiktak"))
        with open(os.path.join(config, "tiktak", "lum_Clock.INI"), "w") as f:
            f.write("[Posit_Form]\nleft=%d\nTop=%d\n" % CLOCK_AT)
        env = dict(os.environ, XDG_CONFIG_HOME=config, XDG_STATE_HOME=os.path.join(config, "state"), TEMP=config)
        env.pop("QT_QPA_PLATFORM", None)
        clock = subprocess.Popen([binary], env=env)
        w = find_window(clock.pid, 10)
        check(w is not None, "the clock maps")
        if w is None:
            return
        time.sleep(0.5)
        cx, cy = CLOCK_AT
        shot = os.path.join(config, "shot.png")
        before = screenshot(shot)
        desktop = before[740, 1000]
        # The strip of the clock's buttons right of the settings button, which stays pressed while
        # the dialog it opened is up: nothing there changes by itself.
        area = (slice(cy, cy + 40), slice(cx + 124, cx + 187))
        opaque = before[area]

        # The options dialog from the settings button (48 x 14 at 75,0; its mark at the right end).
        click(cx + 75 + 41, cy + 5)
        d = find_window(clock.pid, 5, "186x192")
        check(d is not None, "the settings button opens the 186 x 192 options dialog")
        if d is None:
            return
        dx, dy = geometry(d)
        seconds = (slice(cy + 18, cy + 31), slice(cx + 98, cx + 110))
        first = screenshot(shot)[seconds]
        time.sleep(1.2)
        check(not np.array_equal(first, screenshot(shot)[seconds]), "the seconds go on while the dialog is open")
        # "Прозрачность" at 0,129; then Tab to the track bar (170) and 42 steps left.
        click(dx + 7, dy + 137)
        xdotool("key", "Tab")
        xdotool("key", "--repeat", str(170 - LEVEL), "--delay", "5", "Left")
        time.sleep(0.5)
        after = screenshot(shot)[area]
        differs = np.abs(opaque - desktop).sum(axis=2) > 90  # the clock's own pixels, not the bite
        a = LEVEL / 255
        blended = np.round(opaque * a + desktop * (1 - a))
        error = np.abs(after - blended).max(axis=2)[differs]
        check(differs.sum() > 500, "the sampled area of the clock has %d pixels of its own" % differs.sum())
        check(np.median(error) <= 3 and np.percentile(error, 95) <= 6,
              "the clock at level %d blends with the desktop (error median %g, 95%% %g)"
              % (LEVEL, np.median(error), np.percentile(error, 95)))
        check(np.abs(after - opaque).max(axis=2)[differs].min() > 10, "no pixel of the clock stays opaque")
        # ОК: 177 x 17 at 4,175.
        click(dx + 90, dy + 183)
        check(wait_gone(d, 3), "ОК closes the dialog")
        time.sleep(0.3)
        kept = screenshot(shot)[area]
        check(np.abs(kept - blended).max(axis=2)[differs].max() <= 8, "the transparency stays after closing")

        # The about box from its button (17 x 14 at 140,0).
        click(cx + 140 + 8, cy + 7)
        b = find_window(clock.pid, 5, "248x166")
        check(b is not None, "the about button opens the 248 x 166 box")
        if b is None:
            return
        bx, by = geometry(b)
        check((bx, by) == (388, 301), "the box is centred on the desktop (%d, %d)" % (bx, by))
        xdotool("mousemove", "1000", "700")
        time.sleep(0.5)
        s = screenshot(shot)
        corners = [(2, 2), (245, 2), (2, 163), (245, 163), (15, 15), (232, 150)]
        check(all((s[by + y, bx + x] == desktop).all() for x, y in corners),
              "the desktop shows at the corners of the box: %s" % [tuple(s[by + y, bx + x]) for x, y in corners])
        inside = [(124, 20), (20, 83), (228, 83), (124, 30)]
        check(all((np.abs(s[by + y, bx + x] - desktop).sum() > 100) for x, y in inside),
              "the oval is drawn: %s" % [tuple(s[by + y, bx + x]) for x, y in inside])
        check((s[by + 82, bx + 1] == 0).all() and (s[by + 82, bx + 245] == 0).all(),
              "its black outline at the left and right (%s, %s)" % (tuple(s[by + 82, bx + 1]), tuple(s[by + 82, bx + 245])))
        check(window_under(bx + 3, by + 3) == window_under(1000, 700) != window_under(bx + 124, by + 40),
              "a pointer at a corner of the box is over the desktop behind it")
        # "X": 20 x 18 at 112,132.
        click(bx + 122, by + 141)
        check(wait_gone(b, 3), "X closes the box")

        clock.terminate()
        code = exit_code(clock)
        check(code == 0, "the clock ends in order (exit code %s)" % code)
        settings = open(os.path.join(config, "tiktak", "lum_Clock.INI")).read()
        check("alpha" not in settings.lower(), "the transparency is not stored")
    finally:
        end_processes(clock, comp, wm, xvfb)


if __name__ == "__main__":
    main()
    sys.exit(summary())
