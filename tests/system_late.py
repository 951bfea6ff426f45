#!/usr/bin/python3
"""Late reminders of the real program on a real X server with a window manager (Xvfb + openbox),
read as a screen reader reads them (AT-SPI): the clock's wall time is moved with libfaketime while
it runs and while it is stopped (SIGSTOP) as a sleep stops it; a start after time off shows what
fell due meanwhile, one box an alarm; a reminder shown before a kill -9 is not shown again; woken
just before a due minute, the late box and the one in time both come; a state file whose moment is
still to come (a machine that starts in 2000 until its time is set) is kept and covers what it
names; and in Berlin's zone the hour repeated at the end of summer time reminds once.

    tests/with-pulse.sh /usr/bin/python3 tests/system_late.py BUILD_DIR/tiktak [RUNS]

RUNS (5 by default) is how often the resume from a stop is timed; the median is printed.
"""
import calendar
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import pyatspi

from xdesktop import (FAKETIME_LIBRARY, check, find_window, set_faketime, start_accessibility_bus, start_display,
                      stop_accessibility_bus, summary, xdotool)

MONDAY = (2026, 12, 14)  # the clock's days start here
ALARMS = ("[Global Options]\nAlarmCount=2\n"
          "[Alarm1]\nMessage=Чай\nTime=07:05\nPlaySound=0\nRecurring=0\n"
          "[Alarm2]\nMessage=Среда\nTime=07:10\nPlaySound=0\nRecurring=4\n")


def at(day, hour, minute, second=0):
    """Seconds since the epoch of that wall time (the clock runs in UTC), `day` days after MONDAY."""
    return calendar.timegm((MONDAY[0], MONDAY[1], MONDAY[2] + day, hour, minute, second, 0, 0, 0))


class Clock:
    """The clock with a wall time of the test's own (libfaketime's timestamp file, read at every
    time call, moves it; its monotonic clock and so its timers run on untouched)."""

    def __init__(self, binary, folder, zone="UTC"):
        self.binary = binary
        self.folder = folder
        self.zone = zone
        self.stamp = os.path.join(folder, "faketime")
        self.process = None

    def set_time(self, wall):
        set_faketime(self.stamp, wall)

    def start(self, wall):
        self.set_time(wall)
        env = dict(os.environ, XDG_CONFIG_HOME=self.folder, XDG_STATE_HOME=os.path.join(self.folder, "state"), TEMP=self.folder, TZ=self.zone,
                   LD_PRELOAD=FAKETIME_LIBRARY, FAKETIME_TIMESTAMP_FILE=self.stamp, FAKETIME_NO_CACHE="1",
                   FAKETIME_DONT_FAKE_MONOTONIC="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   ASAN_OPTIONS="verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", ""))
        env.pop("QT_QPA_PLATFORM", None)
        self.process = subprocess.Popen([self.binary], env=env)
        return find_window(self.process.pid, 15) is not None

    def stop(self, sig=signal.SIGTERM):
        if self.process and self.process.poll() is None:
            self.process.send_signal(sig)
            self.process.wait(15)
        self.process = None


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def boxes(pid):
    """The texts of the clock's open reminder boxes, as a screen reader reads them, with each box's
    OK button."""
    found = []
    app = application(pid)
    for window in app or []:
        # Captioned "Warning" for the window manager and scripts; a screen reader hears
        # "Напоминание, hh:mm".
        if window is None or window.getRoleName() != "alert" or not window.name.startswith("Напоминание, "):
            continue
        text = ok = None
        for child in window:
            if child.getRoleName() == "label":
                text = child.name
            for grandchild in child:
                if grandchild.getRoleName() == "push button" and grandchild.name == "OK":
                    ok = grandchild
        found.append((text, ok))
    return found


def box_windows():
    return xdotool("search", "--onlyvisible", "--name", "^Warning$").split()


def wait_for_boxes(count, timeout):
    """When `count` reminder windows were first seen mapped, or None."""
    end = time.time() + timeout
    while time.time() < end:
        if len(box_windows()) >= count:
            return time.time()
        time.sleep(0.01)
    return None


def answer_all(pid):
    """Presses each box's OK over AT-SPI, as a screen reader user does."""
    for _, ok in boxes(pid):
        if ok is not None:
            ok.queryAction().doAction(0)
    end = time.time() + 5
    while box_windows() and time.time() < end:
        time.sleep(0.05)


def late(text, due_day, day, hhmm):
    """The text of a reminder due on `due_day` at hhmm and shown late on `day` (day numbers as at())."""
    when = {0: "сегодня", 1: "вчера"}.get(day - due_day) or time.strftime("%d.%m.%Y", time.gmtime(at(due_day, 0, 0)))
    return text + "\nПропущенное напоминание: %s в %s" % (when, hhmm)


def main():
    binary = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    xvfb, wm = start_display()
    a11y = start_accessibility_bus()
    folder = tempfile.mkdtemp()
    os.makedirs(os.path.join(folder, "tiktak"))
    with open(os.path.join(folder, "tiktak", "Alarms.ini"), "w") as f:
        f.write(ALARMS)
    state = os.path.join(folder, "state", "tiktak", "reminders")
    clock = Clock(binary, folder)
    try:
        # 1. Running, its wall clock set forward over the tea at 07:05 (a time sync after a long
        # suspend): the late box comes at the next check, once.
        check(clock.start(at(0, 7, 3, 30)), "the clock maps")
        time.sleep(3)
        check(os.path.exists(state), "the state file is written after the first check")
        clock.set_time(at(0, 7, 31))
        moved = time.time()
        seen = wait_for_boxes(1, 5)
        check(seen is not None and seen - moved < 3, "the late box opens %s s after the clock was set forward"
              % ("%.2f" % (seen - moved) if seen else "never"))
        time.sleep(4.5)
        texts = [text for text, _ in boxes(clock.process.pid)]
        check(texts == [late("07:05Чай", 0, 0, "07:05")], "the late box reads %r, once" % texts)
        answer_all(clock.process.pid)
        check(not box_windows(), "OK over AT-SPI closes the box")

        # 2. Stopped as a sleep stops it (SIGSTOP), its wall clock moved over the tea meanwhile, and
        # resumed: the late box follows the resume within the two seconds of a check. Each run
        # starts on the next day at 07:04:30, which leaves nothing late.
        delays = []
        for day in range(1, runs + 1):
            clock.set_time(at(day, 7, 4, 30))
            time.sleep(0.5)
            clock.process.send_signal(signal.SIGSTOP)
            clock.set_time(at(day, 7, 31))
            time.sleep(1)
            clock.process.send_signal(signal.SIGCONT)
            resumed = time.time()
            seen = wait_for_boxes(1, 6)
            delays.append(seen - resumed if seen else float("inf"))
            texts = [text for text, _ in boxes(clock.process.pid)]
            expected = [late("07:05Чай", day, day, "07:05")]
            if day % 7 == 2:  # Wednesday: the weekday alarm at 07:10 fell in the stop too
                expected.append(late("07:10Среда", day, day, "07:10"))
                wait_for_boxes(2, 3)
                texts = sorted(text for text, _ in boxes(clock.process.pid))
            check(texts == expected, "resumed on day %d: %r" % (day, texts))
            answer_all(clock.process.pid)
        check(max(delays) < 3, "each late box opens within 3 s of the resume (%s s)"
              % ", ".join("%.2f" % d for d in delays))
        print("time from the resume to the late box: median %.2f s of %d runs (min %.2f, max %.2f)"
              % (statistics.median(delays), runs, min(delays), max(delays)))

        # 3. Ended at 08:00 on the last day, started again a week later at 09:00: each alarm that
        # fell due meanwhile is shown once, for its latest due time.
        last = runs
        clock.set_time(at(last, 8, 0))
        time.sleep(2.5)
        clock.stop()
        check(clock.start(at(last + 7, 9, 0)), "the clock maps after a week off")
        seen = wait_for_boxes(2, 5)
        time.sleep(2.5)
        texts = sorted(text for text, _ in boxes(clock.process.pid))
        now = last + 7
        wednesday = now - (now - 2) % 7
        expected = sorted([late("07:05Чай", now, now, "07:05"), late("07:10Среда", wednesday, now, "07:10")])
        check(seen is not None and texts == expected, "a week off: one box an alarm, %r" % texts)
        answer_all(clock.process.pid)

        # 4. A reminder shown in its minute, then kill -9: started again later, it is not shown again.
        clock.set_time(at(last + 8, 7, 4, 57))
        seen = wait_for_boxes(1, 6)
        texts = [text for text, _ in boxes(clock.process.pid)]
        check(seen is not None and texts == ["07:05Чай"], "the tea shows in its minute: %r" % texts)
        clock.stop(signal.SIGKILL)
        with open(state) as f:
            killed = f.read()
        check(clock.start(at(last + 8, 7, 5, 40)), "the clock maps after kill -9, in the same minute")
        time.sleep(4.5)
        check(not box_windows(), "the reminder shown before the kill is not shown again in its minute")
        clock.stop(signal.SIGKILL)
        with open(state, "w") as f:  # as the killed clock left it
            f.write(killed)
        check(clock.start(at(last + 8, 7, 40)), "the clock maps after kill -9, later")
        time.sleep(4.5)
        check(not box_windows(), "nor later")

        # 5. Stopped for a day and resumed 4 s before the tea's minute: yesterday's tea late, and
        # today's in time, both.
        day = last + 9
        clock.set_time(at(day, 7, 0))
        time.sleep(2.5)
        clock.process.send_signal(signal.SIGSTOP)
        clock.set_time(at(day + 1, 7, 4, 56))
        clock.process.send_signal(signal.SIGCONT)
        wait_for_boxes(2, 11)
        time.sleep(1)
        texts = sorted(text for text, _ in boxes(clock.process.pid))
        expected = [late("07:05Чай", day, day + 1, "07:05"), "07:05Чай"]
        if day % 7 == 2:
            expected.append(late("07:10Среда", day, day + 1, "07:10"))
        check(texts == sorted(expected), "resumed 4 s before its minute: the late box and the one in time, %r" % texts)
        answer_all(clock.process.pid)

        # 6. Started in 2000 (no working hardware clock) with the state of a Wednesday 22:00, then
        # its time set right on Thursday morning: the state file keeps its moment meanwhile, and
        # only Thursday's tea is late; Wednesday's reminders were shown before it went down.
        clock.stop()
        wednesday = day + 2 + (2 - (day + 2)) % 7
        handled = time.strftime("HandledUpTo=%Y-%m-%dT%H:%M:%S.000Z", time.gmtime(at(wednesday, 22, 0)))
        with open(state, "w") as f:
            f.write(handled + "\n")
        check(clock.start(calendar.timegm((2000, 1, 1, 0, 0, 10, 0, 0, 0))), "the clock maps in 2000")
        time.sleep(4.5)
        with open(state) as f:
            kept = handled in f.read()
        check(kept and not box_windows(), "in 2000 the state file keeps its moment (%s) and nothing is shown" % kept)
        clock.set_time(at(wednesday + 1, 8, 0))
        seen = wait_for_boxes(1, 5)
        time.sleep(2.5)
        texts = [text for text, _ in boxes(clock.process.pid)]
        check(seen is not None and texts == [late("07:05Чай", wednesday + 1, wednesday + 1, "07:05")],
              "set right: only what fell due after the state's moment, %r" % texts)
        answer_all(clock.process.pid)
        clock.stop()

        # 7. Berlin, 25 October 2026: 02:30 comes in summer time and again, an hour later, in
        # winter time; the every-day alarm at 02:30 reminds once.
        berlin = Clock(binary, tempfile.mkdtemp(), "Europe/Berlin")
        clock = berlin
        os.makedirs(os.path.join(berlin.folder, "tiktak"))
        with open(os.path.join(berlin.folder, "tiktak", "Alarms.ini"), "w") as f:
            f.write("[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Ночь\nTime=02:30\nPlaySound=0\nRecurring=0\n")
        summer = calendar.timegm((2026, 10, 25, 0, 29, 56, 0, 0, 0))  # 02:29:56 CEST
        check(berlin.start(summer), "the clock maps in Berlin at 02:29:56 summer time")
        seen = wait_for_boxes(1, 8)
        texts = [text for text, _ in boxes(berlin.process.pid)]
        check(seen is not None and texts == ["02:30Ночь"], "02:30 summer time reminds: %r" % texts)
        answer_all(berlin.process.pid)
        berlin.set_time(summer + 3600)  # 02:29:56 CET
        time.sleep(9)
        check(not box_windows(), "02:30 winter time, an hour later, does not remind again")
    finally:
        clock.stop(signal.SIGKILL)
        stop_accessibility_bus(a11y)
        wm.kill()
        xvfb.kill()


if __name__ == "__main__":
    main()
    sys.exit(summary())
