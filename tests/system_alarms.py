#!/usr/bin/python3
"""The alarms of the real program on a real X server with a window manager (Xvfb + openbox):
a due alarm's "Warning" box appears within two seconds of its minute (the time set with
faketime), over the clock; and an alarm added through the list window and the editor is in the
alarm file at once, so that it survives kill -9.

    tests/with-pulse.sh /usr/bin/python3 tests/system_alarms.py BUILD_DIR/tiktak
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

from xdesktop import FAKETIME_LIBRARY, check, end_processes, find_window, start_display, summary, xdotool, xprop

def wait_for_window(name, timeout):
    """The first visible window whose name matches, and when it was seen; or (None, None)."""
    end = time.time() + timeout
    while time.time() < end:
        found = xdotool("search", "--onlyvisible", "--name", name).split()
        if found:
            return found[0], time.time()
        time.sleep(0.02)
    return None, None


def geometry(w):
    """Where the window's own area begins on the screen (inside any frame)."""
    out = subprocess.run(["xwininfo", "-id", w], capture_output=True, text=True).stdout
    values = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
    return int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])


def enter_message(editor, message):
    """Types the message over the alarm editor's own and presses Return, its OK."""
    xdotool("windowactivate", "--sync", editor)
    xdotool("key", "ctrl+a")
    xdotool("type", message)
    xdotool("key", "Return")


def main():
    binary = os.path.abspath(sys.argv[1])
    xvfb, wm = start_display()
    config = tempfile.mkdtemp()
    os.makedirs(os.path.join(config, "tiktak"))
    alarms = os.path.join(config, "tiktak", "Alarms.ini")
    env = dict(os.environ, XDG_CONFIG_HOME=config, XDG_STATE_HOME=os.path.join(config, "state"), TEMP=config)
    env.pop("QT_QPA_PLATFORM", None)
    asan = "verify_asan_link_order=0:" + env.get("ASAN_OPTIONS", "")
    clock = None
    try:
        # 1. Started four seconds before an every-day alarm is due.
        with open(alarms, "w") as f:
            f.write("[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Tea time\nTime=07:05\nPlaySound=1\nRecurring=0\n")
        started = time.time()
        clock = subprocess.Popen([binary], env=dict(env, LD_PRELOAD=FAKETIME_LIBRARY, FAKETIME="@2026-12-14 07:04:56",
                                                    FAKETIME_DONT_FAKE_MONOTONIC="1", ASAN_OPTIONS=asan))
        check(find_window(clock.pid, 10) is not None, "the clock maps")
        box, seen = wait_for_window("^Warning$", 12)
        late = seen - started - 4 if box else None
        check(box is not None and late < 2.8, "the reminder box appears %s s after its minute begins"
              % ("%.2f" % late if box else "never"))
        if box:
            state = xprop("-id", box, "_NET_WM_STATE", "WM_NAME")
            check("_NET_WM_STATE_ABOVE" in state, "the box stays above the clock")
            # Still only one box for the due minute, checks every two seconds notwithstanding.
            time.sleep(4.5)
            boxes = xdotool("search", "--onlyvisible", "--name", "^Warning$").split()
            check(len(boxes) == 1, "one box per due minute (%d open)" % len(boxes))
            xdotool("windowactivate", "--sync", box)
            xdotool("key", "Return")
            time.sleep(0.5)
            check(not xdotool("search", "--onlyvisible", "--name", "^Warning$"), "OK closes the box")
        clock.terminate()
        clock.wait(10)

        # 2. Add an alarm through the list window and the editor, then kill -9.
        os.remove(alarms)
        clock = subprocess.Popen([binary], env=env)
        w = find_window(clock.pid, 10)
        check(w is not None, "the clock maps again")
        x, y = geometry(w)
        xdotool("mousemove", str(x + 130), str(y + 6), "click", "1")  # the alarms button
        lst, _ = wait_for_window("Будильники", 5)
        check(lst is not None, "the alarms button shows the alarm list window")
        if lst:
            lx, ly = geometry(lst)
            xdotool("mousemove", str(lx + 24), str(ly + 169 + 11), "click", "1")  # "+"
            editor, _ = wait_for_window("Добавить/Изменить", 5)
            check(editor is not None, "\"+\" opens the editor")
            if editor:
                enter_message(editor, "Dentist")
                time.sleep(1)
                clock.send_signal(signal.SIGKILL)
                clock.wait()
                text = open(alarms).read() if os.path.exists(alarms) else ""
                check("AlarmCount=1" in text and "Message=Dentist" in text,
                      "the added alarm is in the file after kill -9: %r" % text)
    finally:
        end_processes(clock, wm, xvfb)


if __name__ == "__main__":
    main()
    sys.exit(summary())
