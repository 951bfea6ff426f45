#!/usr/bin/python3
"""The real program on a real X server with a window manager (Xvfb + openbox), speaking into
the test sound server (run under with-pulse.sh): where its window maps, what the window manager
was told, a click on the say-time button heard at the sink, the close button ending it, and the
settings file it leaves.

    tests/with-pulse.sh /usr/bin/python3 tests/system_clock.py BUILD_DIR/tiktak
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

from xdesktop import (FAKETIME_LIBRARY, check, end_processes, exit_code, find_window, start_display, summary,
                      xdotool, xprop)


def main():
    binary = os.path.abspath(sys.argv[1])
    xvfb, wm = start_display()
    config = tempfile.mkdtemp()
    env = dict(os.environ, XDG_CONFIG_HOME=config, XDG_STATE_HOME=os.path.join(config, "state"), TEMP=config)
    env.pop("QT_QPA_PLATFORM", None)
    recording = tempfile.NamedTemporaryFile(suffix=".raw")
    parec = subprocess.Popen(["parec", "-d", "out.monitor", "--raw", "--format=s16le", "--rate=22050",
                              "--channels=1", "--latency-msec=5"], stdout=recording)
    clock = subprocess.Popen([binary], env=env)
    try:
        started = time.time()
        w = find_window(clock.pid, 10)
        check(w is not None, "the window maps (%.0f ms)" % ((time.time() - started) * 1000))
        if w is None:
            return
        geometry = xdotool("getwindowgeometry", w)
        check("Position: 418,320" in geometry, "first start centres the designed 187 x 128 on 1024 x 768: " + geometry.split("\n")[1].strip())
        time.sleep(0.5)  # the taskbar request follows the mapping
        props = xprop("-id", w, "_NET_WM_STATE", "_NET_FRAME_EXTENTS", "WM_NAME")
        check("_NET_WM_STATE_ABOVE" in props, "always on top")
        check("_NET_WM_STATE_SKIP_TASKBAR" in props, "no taskbar button")
        check("_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0" in props, "no decorations")
        check('WM_NAME(STRING) = "F_clock"' in props, "the voice was prepared (caption F_clock, not Silent)")
        # The window's icon: each size as width, height, pixels.
        icon = subprocess.run(["xprop", "-notype", "-id", w, "-len", "200000", "32c", "_NET_WM_ICON"],
                              capture_output=True, text=True).stdout.split("=", 1)[-1].split(",")
        sizes, at = [], 0
        while at + 2 <= len(icon) and icon[at].strip().isdigit():
            width, height = int(icon[at]), int(icon[at + 1])
            sizes.append(width)
            at += 2 + width * height
        check(sizes == [16, 32, 48, 64], "the window has the alarm-clock icon in the sizes window managers draw: %s" % sizes)

        # The say-time button: 49 x 27 at 107,16 of the window.
        xdotool("mousemove", str(418 + 107 + 24), str(320 + 16 + 13), "click", "1")
        time.sleep(5)
        parec.terminate()
        parec.wait()
        played = np.fromfile(recording.name, dtype="<i2")
        loud = np.count_nonzero(np.abs(played.astype(np.int32)) > 1000) / 22050
        check(loud > 0.3, "a click on the say-time button is heard (%.2f s of speech)" % loud)

        # The close button, 28 x 15 at 157,0, away from the part the outline bites off.
        xdotool("mousemove", str(418 + 159), str(320 + 3), "click", "1")
        code = exit_code(clock)
        check(code == 0, "the close button ends the program (exit code %s)" % code)
        settings = open(os.path.join(config, "tiktak", "lum_Clock.INI")).read()
        expected = ("[Posit_Form]\nleft=418\nTop=320\n[Check_alarm]\n1_=1\n15_=1\n30_=1\n"
                    "[Check_digital]\nanalog=0\ndigital=1\n")
        check(settings == expected, "lum_Clock.INI holds the position and switches in order")
        check(not [f for f in os.listdir(config) if f.startswith("aaa-")], "the voice file is deleted")

        # Second start: the stored position; a switch changed from the menu; SIGTERM ends in order.
        with open(os.path.join(config, "tiktak", "lum_Clock.INI"), "w") as f:
            f.write(expected.replace("left=418", "left=100").replace("Top=320", "Top=50"))
        clock = subprocess.Popen([binary], env=env)
        w = find_window(clock.pid, 10)
        check(w is not None and "Position: 100,50" in xdotool("getwindowgeometry", w), "the stored position is restored")
        xdotool("mousemove", "130", "70", "click", "3")  # on the readout
        time.sleep(0.5)
        # Сказать время, Будильники, Настройки, 15, 30, час: the sixth item is the hourly switch.
        xdotool("key", "Down", "Down", "Down", "Down", "Down", "Down", "Return")
        time.sleep(0.3)
        clock.terminate()
        code = exit_code(clock)
        check(code == 0, "SIGTERM ends the program in order (exit code %s)" % code)
        settings = open(os.path.join(config, "tiktak", "lum_Clock.INI")).read()
        check("left=100\nTop=50\n" in settings and "1_=0\n" in settings,
              "the settings are saved on SIGTERM, with the switch changed from the menu")

        # Third start: the analog face at three o'clock (the time set with faketime).
        with open(os.path.join(config, "tiktak", "lum_Clock.INI"), "w") as f:
            f.write("[Posit_Form]\nleft=100\nTop=50\n[Check_digital]\nanalog=1\ndigital=0\n")
        subprocess.run(["xsetroot", "-solid", "#5a7da8"])
        # (A sanitizer build wants its runtime first; faketime's library comes before it here.)
        asan = "verify_asan_link_order=0:" + env.get("ASAN_OPTIONS", "")
        clock = subprocess.Popen([binary], env=dict(env, LD_PRELOAD=FAKETIME_LIBRARY, FAKETIME="@2026-12-13 03:00:00",
                                                    FAKETIME_DONT_FAKE_MONOTONIC="1", ASAN_OPTIONS=asan))
        w = find_window(clock.pid, 10)
        check(w is not None and "Geometry: 187x132" in xdotool("getwindowgeometry", w), "the analog face is 187 x 132")
        shot = os.path.join(config, "analog.png")

        def pixel(x, y):
            out = subprocess.run(["convert", shot, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:"],
                                 capture_output=True, text=True).stdout
            return out.strip()
        for _ in range(50):  # until the dial has been painted
            subprocess.run(["import", "-window", "root", "-crop", "187x132+100+50", "+repage", shot], check=True)
            if pixel(4 + 40, 3 + 85) == "srgb(255,255,225)":
                break
            time.sleep(0.1)
        # The dial box sits at 4,3 of the window: hour hand to the right, minute hand up.
        check(pixel(4 + 75, 3 + 60) == "srgb(0,0,0)", "the hour hand points at three (%s)" % pixel(4 + 75, 3 + 60))
        check(pixel(4 + 60, 3 + 40) == "srgb(0,0,0)", "the minute hand points at twelve (%s)" % pixel(4 + 60, 3 + 40))
        check(pixel(4 + 40, 3 + 85) == "srgb(255,255,225)", "the face is pale yellow (%s)" % pixel(4 + 40, 3 + 85))
        check(pixel(150, 60) == "srgb(90,125,168)", "the desktop shows through the bite (%s)" % pixel(150, 60))
        check(pixel(3, 128) == "srgb(90,125,168)", "and beside the dial (%s)" % pixel(3, 128))
        clock.terminate()
        check(exit_code(clock) == 0, "the analog clock ends in order")
    finally:
        end_processes(clock, parec, wm, xvfb)


if __name__ == "__main__":
    main()
    sys.exit(summary())
