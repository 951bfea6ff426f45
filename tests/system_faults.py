#!/usr/bin/python3
"""Faults met by the real program on a real X server with a window manager (Xvfb + openbox):

1. kill -9 right after an alarm is edited and right after one is deleted through the list window:
   the alarm file holds the change and reads back whole;
2. SIGTERM and SIGINT, also with the alarm editor, a sounding reminder or the options dialog open:
   exit status 0 within a second, the clock settings (a moved window) and the alarm file written,
   the voice file gone from the temp folder; SIGTERM with the error box of an alarm that could not
   be written open: the clock ends at once, the alarm kept in the state folder for the next start;
   with no session bus either, a second clock gives way to the first;
3. a read-only configuration folder (DiskFaultShim preloaded, which binds root too): adding an
   alarm shows the error box and leaves the file alone; once the folder is writable again the
   exit writes the alarm;
4. a reminder box left open while alarms of the next minutes fall due (faketime running ten times
   fast): each opens its own box at its minute, none twice, and the oldest can be answered first;
5. another program replacing the alarm file while the clock runs: its new alarm reminds, and the
   exit leaves its file alone.

    tests/with-pulse.sh /usr/bin/python3 tests/system_faults.py BUILD_DIR/tiktak BUILD_DIR/tests/libtiktak_diskfault.so
"""
import configparser
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from system_alarms import enter_message, geometry, wait_for_window
from xdesktop import (FAKETIME_LIBRARY, check, click, end_processes, exit_code, find_window, start_display, summary,
                      wait_gone, xdotool)

TWO_ALARMS = ("[Global Options]\nAlarmCount=2\n"
              "[Alarm1]\nMessage=Tea\nTime=07:05\nPlaySound=0\nRecurring=0\n"
              "[Alarm2]\nMessage=Lunch\nTime=13:00\nPlaySound=0\nRecurring=0\n")


class Clock:
    """The program in a configuration folder and a temp folder of its own."""

    def __init__(self, binary, alarms=None, env=None, home=None):
        self.home = home or tempfile.mkdtemp()
        self.config = os.path.join(self.home, "tiktak")
        self.temp = os.path.join(self.home, "temp")
        os.makedirs(self.config, exist_ok=True)
        os.makedirs(self.temp, exist_ok=True)
        if alarms is not None:
            with open(self.alarms_path(), "w") as f:
                f.write(alarms)
        full_env = dict(os.environ, XDG_CONFIG_HOME=self.home, XDG_STATE_HOME=os.path.join(self.home, "state"), TEMP=self.temp, **(env or {}))
        full_env.pop("QT_QPA_PLATFORM", None)
        self.process = subprocess.Popen([binary], env=full_env)
        self.window = find_window(self.process.pid, 20)
        if self.window is None:
            # A window mapped while openbox is still starting is never managed, and a loaded
            # machine can take longer than start_display waits: start once more.
            print("the clock did not map; starting it again")
            self.process.kill()
            self.process.wait()
            self.process = subprocess.Popen([binary], env=full_env)
            self.window = find_window(self.process.pid, 20)

    def alarms_path(self):
        return os.path.join(self.config, "Alarms.ini")

    def alarms(self):
        """The alarm file as (count, [(message, time), ...]) or None when it does not parse."""
        parser = configparser.ConfigParser(interpolation=None)
        try:
            with open(self.alarms_path(), encoding="utf-8") as f:
                parser.read_string(f.read())
            count = int(parser["Global Options"]["AlarmCount"])
            return count, [(parser["Alarm%d" % k]["Message"], parser["Alarm%d" % k]["Time"]) for k in range(1, count + 1)]
        except (OSError, KeyError, ValueError, configparser.Error) as e:
            print("the alarm file does not parse: %s" % e)
            return None

    def open_list(self):
        """Opens the alarm list window with the clock's alarms button; gives its top left corner."""
        x, y = geometry(self.window)
        xdotool("mousemove", str(x + 130), str(y + 6), "click", "1")
        w, _ = wait_for_window("Будильники", 5)
        return geometry(w) if w else None

    def stop(self, keep_home=False):
        end_processes(self.process)
        if not keep_home:
            shutil.rmtree(self.home, ignore_errors=True)


def kill_after_change(binary):
    # Edit the first alarm; kill -9 as soon as the editor has gone.
    clock = Clock(binary, TWO_ALARMS)
    try:
        corner = clock.open_list()
        check(corner is not None, "the list window opens")
        lx, ly = corner
        click(lx + 60, ly + 8)  # the first line
        click(lx + 80, ly + 180)  # "изменить"
        editor, _ = wait_for_window("Добавить/Изменить", 5)
        check(editor is not None, "\"изменить\" opens the editor")
        if editor:
            enter_message(editor, "Dinner")
            gone = wait_gone(editor, 5)
            clock.process.send_signal(signal.SIGKILL)
            clock.process.wait()
            check(gone, "OK closes the editor")
            check(clock.alarms() == (2, [("Dinner", "07:05"), ("Lunch", "13:00")]),
                  "kill -9 right after an edit: the file holds the edit and reads back (%s)" % (clock.alarms(),))
    finally:
        clock.stop()

    # Delete the first alarm; kill -9 a moment after the click.
    clock = Clock(binary, TWO_ALARMS)
    try:
        lx, ly = clock.open_list()
        click(lx + 60, ly + 8)
        click(lx + 136, ly + 180)  # "---"
        time.sleep(0.5)
        xdotool("key", "Return")  # the question before it: "Удалить"
        time.sleep(0.3)
        clock.process.send_signal(signal.SIGKILL)
        clock.process.wait()
        check(clock.alarms() == (1, [("Lunch", "13:00")]),
              "kill -9 right after a delete: the file holds the delete and reads back (%s)" % (clock.alarms(),))
    finally:
        clock.stop()


def polite_exit(binary, sig, open_first):
    what = sig.name + {None: "", "editor": " with the editor open", "reminder": " with a sounding reminder open",
                       "options": " with the options dialog open"}[open_first]
    # The alarm lacks two keys, which only a writing pass would add: nothing was changed, so the
    # exit leaves the file as it is. With a reminder wanted, a second alarm falls due in this
    # minute or the next.
    alarms = "[Global Options]\nAlarmCount=%d\n[Alarm1]\nMessage=Tea\nTime=07:05\n" % (1 if open_first != "reminder" else 3)
    if open_first == "reminder":
        soon = time.time()
        for k, t in ((2, soon), (3, soon + 60)):
            alarms += "[Alarm%d]\nMessage=Now\nTime=%s\nPlaySound=1\n" % (k, time.strftime("%H:%M", time.localtime(t)))
    clock = Clock(binary, alarms)
    try:
        check(clock.window is not None, "%s: the clock maps" % what)
        xdotool("windowmove", "--sync", clock.window, "100", "150")
        # The voice is prepared once the clock waits for events, after its window is on its way.
        deadline = time.time() + 5
        voices = []
        while not voices and time.time() < deadline:
            voices = glob.glob(os.path.join(clock.temp, "aaa-*.wav"))
            time.sleep(0.05)
        check(len(voices) == 1, "%s: the voice file is in the temp folder (%s)" % (what, voices))
        if open_first == "editor":
            lx, ly = clock.open_list()
            click(lx + 24, ly + 180)  # "+"
            check(wait_for_window("Добавить/Изменить", 5)[0] is not None, "%s: the editor is open" % what)
        elif open_first == "reminder":
            check(wait_for_window("^Warning$", 5)[0] is not None, "%s: the reminder box is open" % what)
        elif open_first == "options":
            x, y = geometry(clock.window)
            click(x + 75 + 41, y + 5)  # the settings button, 48 x 14 at 75,0
            check(find_window(clock.process.pid, 5, "186x192") is not None, "%s: the dialog is open" % what)
        time.sleep(0.5)
        sent = time.time()
        clock.process.send_signal(sig)
        code = exit_code(clock.process)
        took = time.time() - sent
        check(code == 0 and took < 1, "%s: exit status %s after %.2f s" % (what, code, took))
        settings = configparser.ConfigParser(interpolation=None)
        settings.read(os.path.join(clock.config, "lum_Clock.INI"))
        position = (settings.get("Posit_Form", "left", fallback=None), settings.get("Posit_Form", "Top", fallback=None))
        check(position == ("100", "150"), "%s: the moved position is saved %s" % (what, position))
        written = open(clock.alarms_path()).read()
        check(written == alarms, "%s: the alarm file, unchanged, is not rewritten: %r" % (what, written))
        left = os.listdir(clock.temp)
        check(not left, "%s: the temp folder is empty again (%s)" % (what, left))
    finally:
        clock.stop()


def read_only_folder(binary, shim):
    control = tempfile.mktemp()
    asan = "verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", "")
    clock = Clock(binary, TWO_ALARMS, {"LD_PRELOAD": shim, "TIKTAK_DISK_FAULT": control, "ASAN_OPTIONS": asan})
    try:
        before = open(clock.alarms_path(), "rb").read()
        with open(control, "w") as f:
            f.write("readonly %s\n" % clock.config)
        lx, ly = clock.open_list()
        click(lx + 24, ly + 180)  # "+"
        editor, _ = wait_for_window("Добавить/Изменить", 5)
        if editor:
            enter_message(editor, "Dentist")
        box, _ = wait_for_window("^Тиктаковорчалька$", 5)
        check(box is not None, "read-only folder: the add shows the error box")
        # (The clock's lock file was made at start, before the folder became read-only.)
        check(open(clock.alarms_path(), "rb").read() == before
              and sorted(os.listdir(clock.config)) == ["Alarms.ini", "tiktak.lock"],
              "read-only folder: the alarm file is untouched, nothing else but the lock file is left there")
        os.remove(control)
        if box:
            xdotool("windowactivate", "--sync", box)
            xdotool("key", "Return")
            check(wait_gone(box, 3), "read-only folder: OK closes the error box")
        clock.process.send_signal(signal.SIGTERM)
        try:
            clock.process.wait(5)
        except subprocess.TimeoutExpired:
            check(False, "read-only folder: SIGTERM ends the clock; its windows: %s" % [
                xdotool("getwindowname", w) for w in xdotool("search", "--onlyvisible", "--pid", str(clock.process.pid)).split()])
        after = clock.alarms()
        messages = [message for message, _ in after[1]] if after else None
        check(after is not None and after[0] == 3 and messages == ["Tea", "Lunch", "Dentist"],
              "read-only folder: writable again, the exit writes the added alarm (%s)" % (after,))
    finally:
        clock.stop()
        if os.path.exists(control):
            os.remove(control)


def term_with_error_box(binary, shim):
    """SIGTERM while the box that says an added alarm could not be written waits for its answer,
    the folder still read-only: the clock ends at once, the alarm kept in the state folder; the next
    start, on a folder writable again, writes it."""
    what = "SIGTERM with the error box open"
    control = tempfile.mktemp()
    asan = "verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", "")
    env = {"LD_PRELOAD": shim, "TIKTAK_DISK_FAULT": control, "ASAN_OPTIONS": asan}
    clock = Clock(binary, TWO_ALARMS, env)
    kept = os.path.join(clock.home, "state", "tiktak", "unwritten-alarms.ini")
    try:
        before = open(clock.alarms_path(), "rb").read()
        with open(control, "w") as f:
            f.write("readonly %s\n" % clock.config)
        lx, ly = clock.open_list()
        click(lx + 24, ly + 180)  # "+"
        editor, _ = wait_for_window("Добавить/Изменить", 5)
        if editor:
            enter_message(editor, "Dentist")
        box, _ = wait_for_window("^Тиктаковорчалька$", 5)
        check(box is not None, "%s: the add shows the error box" % what)
        time.sleep(0.5)
        sent = time.time()
        clock.process.send_signal(signal.SIGTERM)
        code = exit_code(clock.process, 10)
        took = time.time() - sent
        check(code == 0 and took < 2, "%s: exit status %s after %.2f s" % (what, code, took))
        check(open(clock.alarms_path(), "rb").read() == before, "%s: the alarm file is as it was" % what)
        check(os.path.exists(kept), "%s: the added alarm is kept in the state folder" % what)
        clock.stop(keep_home=True)
        os.remove(control)
        clock = Clock(binary, env=env, home=clock.home)
        deadline = time.time() + 5
        after = None
        while time.time() < deadline:
            after = clock.alarms()
            if after and after[0] == 3:
                break
            time.sleep(0.1)
        messages = [message for message, _ in after[1]] if after else None
        check(messages == ["Tea", "Lunch", "Dentist"] and not os.path.exists(kept),
              "%s: the next start writes the alarm kept (%s), and lets the kept copy go" % (what, after,))
    finally:
        clock.stop()
        if os.path.exists(control):
            os.remove(control)


def two_clocks_read_only(binary, shim):
    """A read-only configuration folder without a lock file, and no session bus: the second clock
    started gives way to the first (the lock is in the state folder)."""
    what = "read-only folder, no session bus"
    control = tempfile.mktemp()
    home = tempfile.mkdtemp()
    os.makedirs(os.path.join(home, "tiktak"))
    with open(control, "w") as f:
        f.write("readonly %s\n" % os.path.join(home, "tiktak"))
    asan = "verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", "")
    env = {"LD_PRELOAD": shim, "TIKTAK_DISK_FAULT": control, "ASAN_OPTIONS": asan,
           "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(home, "no-bus")}
    clock = Clock(binary, env=env, home=home)
    try:
        check(clock.window is not None, "%s: the first clock maps" % what)
        full_env = dict(os.environ, XDG_CONFIG_HOME=home, XDG_STATE_HOME=os.path.join(home, "state"), **env)
        full_env.pop("QT_QPA_PLATFORM", None)
        second = subprocess.run([binary], env=full_env, capture_output=True, text=True, timeout=20)
        check(second.returncode == 0 and ("already running as process %d" % clock.process.pid) in second.stderr,
              "%s: the second clock gives way: %d, %r" % (what, second.returncode, second.stderr.strip()[-200:]))
    except subprocess.TimeoutExpired:
        check(False, "%s: the second clock runs beside the first" % what)
    finally:
        clock.stop()
        os.remove(control)


def reminders_across_minutes(binary):
    alarms = ("[Global Options]\nAlarmCount=3\n"
              "[Alarm1]\nMessage=First\nTime=07:05\nPlaySound=0\n"
              "[Alarm2]\nMessage=Second\nTime=07:06\nPlaySound=0\n"
              "[Alarm3]\nMessage=Third\nTime=07:07\nPlaySound=0\n")
    asan = "verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", "")
    # Ten times fast from 07:04:54: each minute lasts 6 s, three checks of the real timer.
    started = time.time()
    clock = Clock(binary, alarms, {"LD_PRELOAD": FAKETIME_LIBRARY, "FAKETIME": "@2026-12-14 07:04:54 x10",
                                   "FAKETIME_DONT_FAKE_MONOTONIC": "1", "ASAN_OPTIONS": asan})
    try:
        seen = {}  # box window -> seconds after start it was first seen
        while time.time() - started < 20.5:
            for w in xdotool("search", "--onlyvisible", "--name", "^Warning$").split():
                seen.setdefault(w, time.time() - started)
            time.sleep(0.05)
        boxes = sorted(seen, key=seen.get)
        times = [round(seen[w], 1) for w in boxes]
        # The k-th minute (from 0) lasts from 0.6 + 6 k to 6.6 + 6 k s after start; a box is looked
        # for every 0.05 s.
        on_time = len(boxes) == 3 and all(0.6 + 6 * k < t < 6.6 + 6 * k + 0.3 for k, t in enumerate(times))
        check(on_time, "one box per alarm at its minute, none twice: seen at %s s" % times)
        open_now = xdotool("search", "--onlyvisible", "--name", "^Warning$").split()
        check(sorted(open_now) == sorted(boxes), "all three boxes still open")
        for w in boxes:  # oldest first
            xdotool("windowactivate", "--sync", w)
            xdotool("key", "Return")
            check(wait_gone(w, 2), "the box seen at %.1f s is answered while %d newer are open"
                  % (seen[w], len(boxes) - 1 - boxes.index(w)))
    finally:
        clock.stop()


def hand_edit(binary):
    """Another program replaces the alarm file while the clock runs: the alarm it adds for this
    minute reminds, and the exit, with nothing of the clock's own to add, leaves its file as it is."""
    clock = Clock(binary, TWO_ALARMS)
    try:
        check(clock.window is not None, "hand edit: the clock maps")
        if time.localtime().tm_sec > 50:  # the alarm's minute must last until the clock reads it
            time.sleep(61 - time.localtime().tm_sec)
        edited = TWO_ALARMS.replace("AlarmCount=2", "AlarmCount=3") + \
            "[Alarm3]\nMessage=ByHand\nTime=%s\nPlaySound=0\nRecurring=0\n" % time.strftime("%H:%M")
        with open(clock.alarms_path() + ".new", "w") as f:
            f.write(edited)
        os.rename(clock.alarms_path() + ".new", clock.alarms_path())
        box, _ = wait_for_window("^Warning$", 5)
        check(box is not None, "hand edit: the alarm written by another program reminds in its minute")
        clock.process.send_signal(signal.SIGTERM)
        check(clock.process.wait(5) == 0, "hand edit: SIGTERM ends the clock")
        check(open(clock.alarms_path()).read() == edited, "hand edit: the exit leaves the other program's file as it is")
    finally:
        clock.stop()


def main():
    binary = os.path.abspath(sys.argv[1])
    shim = os.path.abspath(sys.argv[2])
    xvfb, wm = start_display()
    try:
        kill_after_change(binary)
        for sig, open_first in ((signal.SIGTERM, None), (signal.SIGINT, None), (signal.SIGTERM, "editor"),
                                (signal.SIGTERM, "reminder"), (signal.SIGTERM, "options")):
            polite_exit(binary, sig, open_first)
        read_only_folder(binary, shim)
        term_with_error_box(binary, shim)
        two_clocks_read_only(binary, shim)
        hand_edit(binary)
        reminders_across_minutes(binary)
    finally:
        end_processes(wm, xvfb)


if __name__ == "__main__":
    main()
    sys.exit(summary())
