#!/usr/bin/python3
"""The real clock's resident memory over simulated days: the program on Xvfb and openbox, with a
private sound server and session bus (tests/with-pulse.sh), its wall clock moved with libfaketime
from one event to the next while its monotonic clock, and so its timers, run as they do.

Each simulated hour the wall clock stops for 11 s of real time in the minute before the hour (the
voice is warmed up) and at the full hour, where the scheduler's tick says the time; at every
alarm's minute it stops for 3 s, the reminder's box opens with its sound and is answered with the
keyboard (every fourth put off for 5 minutes through its drop-down, to come back later). Every
announcement switch is on, 32 alarms with sound are due 28 times a day. Between the events the
wall clock jumps: the simulated day takes about 10 minutes, the week about 72 (roughly x140).
libfaketime's own speed-up ("x60") is not used: it shortens the program's sleeps and waits as
well, so that its voice, its sound and its event loop no longer run as they do for a user.

The resident set (VmRSS, split into anonymous, file and shared memory), the threads and the heap
mapping are printed at every simulated day's end; at the end, the mappings that grew most since
the end of the first day. Exits 1 when the week's end lies more than ALLOWED MB (2 by default)
above the first day's end.

    tests/with-pulse.sh /usr/bin/python3 tools/rss_week.py BUILD_DIR/tiktak [DAYS [ALLOWED [WHAT]]]

WHAT is "all" (the default), "marks" (the hour marks only: no alarm) or "reminders" (the
reminders only: no announcement switch on, no stop at the marks), to tell where memory goes.

Run it alone on a quiet machine; it is not part of the test suite.
"""
import calendar
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from xdesktop import FAKETIME_LIBRARY, find_window, set_faketime, start_display, xdotool  # noqa: E402

MONDAY = (2026, 12, 14)


def at(day, hour, minute, second=0):
    return calendar.timegm((MONDAY[0], MONDAY[1], MONDAY[2] + day, hour, minute, second, 0, 0, 0))


def alarms():
    """32 alarms, each with sound, 45 minutes apart from 00:20 (never at a full hour): 24 every
    day, 4 Monday to Friday, 4 on Saturday and Sunday."""
    lines = ["[Global Options]", "AlarmCount=32"]
    times = []
    for k in range(32):
        minute = 20 + 45 * k
        rule = 9 if k % 8 == 3 else 10 if k % 8 == 7 else 0
        lines += ["[Alarm%d]" % (k + 1), "Message=Напоминание %d" % (k + 1),
                  "Time=%02d:%02d" % (minute // 60, minute % 60), "PlaySound=1", "Recurring=%d" % rule]
        times.append((minute, rule))
    return "\n".join(lines) + "\n", times


def due_on(rule, day):
    weekday = (day % 7)  # 0 Monday
    return rule == 0 or (rule == 9 and weekday < 5) or (rule == 10 and weekday >= 5)


def status(pid):
    fields = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    kb = lambda k: int(fields.get(k, "0 kB").split()[0])
    return {"rss": kb("VmRSS"), "anon": kb("RssAnon"), "file": kb("RssFile"), "shmem": kb("RssShmem"),
            "threads": int(fields.get("Threads", "0"))}


def mappings(pid):
    """Resident kB by mapping name (anonymous ones by their size class)."""
    found = {}
    name = None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            head = re.match(r"^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$", line)
            if head:
                start, end, path = int(head.group(1), 16), int(head.group(2), 16), head.group(3)
                name = path or "[anon %d kB]" % ((end - start) // 1024)
            elif line.startswith("Rss:") and name is not None:
                found[name] = found.get(name, 0) + int(line.split()[1])
    return found


class Clock:
    def __init__(self, binary, folder):
        self.binary = binary
        self.folder = folder
        self.stamp = os.path.join(folder, "faketime")
        self.process = None

    def set_time(self, wall):
        set_faketime(self.stamp, wall)

    def start(self, wall):
        self.set_time(wall)
        env = dict(os.environ, XDG_CONFIG_HOME=self.folder, XDG_STATE_HOME=os.path.join(self.folder, "state"),
                   TEMP=self.folder, TZ="UTC", LD_PRELOAD=FAKETIME_LIBRARY, FAKETIME_TIMESTAMP_FILE=self.stamp,
                   FAKETIME_NO_CACHE="1", FAKETIME_DONT_FAKE_MONOTONIC="1")
        env.pop("QT_QPA_PLATFORM", None)
        self.process = subprocess.Popen([self.binary], env=env)
        return find_window(self.process.pid, 15) is not None


class Answerer(threading.Thread):
    """Answers every reminder box as it opens: Enter (OK), or every fourth the drop-down's first
    length (5 minutes)."""

    def __init__(self):
        super().__init__(daemon=True)
        self.answered = 0
        self.snoozed = 0
        self.running = True

    def run(self):
        while self.running:
            for box in xdotool("search", "--onlyvisible", "--name", "^Warning$").split():
                xdotool("windowactivate", "--sync", box)
                if (self.answered + self.snoozed) % 4 == 3:
                    xdotool("key", "--clearmodifiers", "alt+Down")
                    time.sleep(0.3)
                    xdotool("key", "Down", "Return")
                    self.snoozed += 1
                else:
                    xdotool("key", "Return")
                    self.answered += 1
                time.sleep(0.3)
            time.sleep(0.2)


def main():
    binary = os.path.abspath(sys.argv[1])
    days = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    allowed_mb = float(sys.argv[3]) if len(sys.argv) > 3 else 2.0
    what = sys.argv[4] if len(sys.argv) > 4 else "all"
    xvfb, wm = start_display()
    folder = tempfile.mkdtemp()
    os.makedirs(os.path.join(folder, "tiktak"))
    text, times = alarms()
    if what == "marks":
        text, times = "[Global Options]\nAlarmCount=0\n", []
    with open(os.path.join(folder, "tiktak", "Alarms.ini"), "w") as f:
        f.write(text)
    with open(os.path.join(folder, "tiktak", "lum_Clock.INI"), "w") as f:
        f.write("[Check_alarm]\n15_=%d\n30_=%d\n1_=%d\n" % ((what != "reminders",) * 3))
    clock = Clock(binary, folder)
    answerer = Answerer()
    started = time.time()
    try:
        if not clock.start(at(0, 0, 0, 5)):
            print("the clock did not map")
            return 2
        pid = clock.process.pid
        answerer.start()
        time.sleep(3)
        first = status(pid)
        print("%-18s %9s %9s %9s %9s %8s %9s %9s  %s" % ("", "RSS kB", "anon", "file", "shmem", "threads", "[heap]",
                                                         "memfd", "reminders answered / put off, real s"))
        memfd = lambda m: sum(kb for name, kb in m.items() if name.startswith("/memfd:"))
        show = lambda when, s, m: print("%-18s %9d %9d %9d %9d %8d %9d %9d  %d / %d, %d" % (
            when, s["rss"], s["anon"], s["file"], s["shmem"], s["threads"], m.get("[heap]", 0), memfd(m),
            answerer.answered, answerer.snoozed, time.time() - started), flush=True)
        show("start", first, mappings(pid))
        ends = []
        for day in range(days):
            events = []
            for hour in range(24 if what != "reminders" else 0):
                events.append((at(day, hour, 0) - 50, 11))  # the minute before: the voice warms up
                events.append((at(day, hour, 0), 11))       # the mark
            for minute, rule in times:
                if due_on(rule, day):
                    events.append((at(day, minute // 60, minute % 60), 3))
            for wall, dwell in sorted(events):
                if clock.process.poll() is not None:
                    print("the clock ended with %s" % clock.process.returncode)
                    return 2
                clock.set_time(wall)
                time.sleep(dwell)
            clock.set_time(at(day + 1, 0, 0) - 30)
            time.sleep(3)
            s, m = status(pid), mappings(pid)
            ends.append((s, m))
            show("end of day %d" % (day + 1), s, m)
        grown = (ends[-1][0]["rss"] - ends[0][0]["rss"]) / 1024.0
        print("from the end of day 1 to the end of day %d: %+.2f MB (allowed %.1f)" % (days, grown, allowed_mb))
        before, after = ends[0][1], ends[-1][1]
        diff = sorted(((after.get(k, 0) - before.get(k, 0), k) for k in set(before) | set(after)), reverse=True)
        print("mappings that grew most (kB):")
        for kb, name in diff[:8]:
            if kb:
                print("  %+7d  %s" % (kb, name))
        return 0 if grown <= allowed_mb else 1
    finally:
        answerer.running = False
        if clock.process and clock.process.poll() is None:
            clock.process.send_signal(signal.SIGTERM)
            try:
                clock.process.wait(15)
            except subprocess.TimeoutExpired:
                clock.process.kill()
        wm.kill()
        xvfb.kill()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
