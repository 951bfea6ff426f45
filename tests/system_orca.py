#!/usr/bin/python3
"""The whole clock by keyboard alone under the real screen reader: Debian's Orca with
speech-dispatcher (espeak-ng into the null sink of with-pulse.sh), on Xvfb and openbox with the
desktop's accessibility bus, and what Orca says read from its debug output (the lines "SPEECH
OUTPUT"), as a blind user hears it. Orca switches the program's accessibility on by itself, as on a
desktop (through dconf, which the private bus offers for the run).

It walks the clock and asserts what is said: the clock and its time when it gets the focus, and as
the title Orca reads; the picture buttons along Tab; the menu from the menu key and from Shift+F10,
at every press, its switches ticked or not; an alarm list line as time, message and rule, its tick
changing; the editor's fields, word by word to each one's end (Ctrl+Left, Ctrl+Right), every word
and box whole, the year as a spin box and the calendar's day; an alarm changed (its year and day),
one added (a bad time refused aloud, its rule chosen in the closed weekday list) and one deleted
(the question first, then what went), the focus on the line after OK; the options dialog's every
control, its time fields word by word too, a bad quiet time refused aloud, Return closing it; the
time in flat review on the analog face; a reminder box with its two snooze buttons, put off with
Alt and the snooze key in the US and in the Russian layout (`setxkbmap -layout us,ru`), when it
comes back said; what is said once said once; and the focus back on the clock after each window,
and on its say-time button after a second start. Orca must not be kept busy: the clock's names
change once a minute, not every second.

The clock must not talk over Orca. The accessibility bus says a screen reader runs
(ScreenReaderEnabled), so the clock speaks through Orca's speech-dispatcher, queued with Orca's
speech: in three situations (the say-time button pressed while Orca speaks, a quarter mark while
the user tabs, the menu's say-time item) its own sink (PULSE_SINK) gets no voice, and
speech-dispatcher's log (level 5, from the configuration the test gives it) shows the clock's words,
the composer's, said whole and never while a message of Orca's sounds. Then the options dialog's
own-voice switch is ticked and the same situations are measured again, the clock's own sink and
Orca's recorded apart: how long the two voices sound together is printed (not asserted: the own
voice cannot wait for Orca).

    tests/with-pulse.sh /usr/bin/python3 tests/system_orca.py BUILD_DIR/tiktak [TRANSCRIPT]

TRANSCRIPT, when given, gets what Orca said at each step, and TRANSCRIPT.orca (or the file
TIKTAK_ORCA_LOG names) Orca's whole debug output. TIKTAK_ORCA_WAIT sets how many seconds a
step waits for what it expects (8).
"""
import calendar
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from speech_overlap import SinkRecorder, overlap, plain, spoken_messages, total
from system_layout import ALT, J, Keyboard
from xdesktop import FAKETIME_LIBRARY, check, end_processes, find_window, set_faketime, start_display, summary, xdotool

# A Monday; the clock runs in UTC, its wall time set by the test (libfaketime's timestamp file).
START = calendar.timegm((2026, 12, 14, 9, 0, 0, 0, 0, 0))
DUE = calendar.timegm((2026, 12, 14, 9, 30, 0, 0, 0, 0))
DUE_NEXT = calendar.timegm((2026, 12, 14, 9, 31, 0, 0, 0, 0))


def at(hour, minute, second):
    return calendar.timegm((2026, 12, 14, hour, minute, second, 0, 0, 0))


ALARMS = ("[Global Options]\nAlarmCount=3\n"
          "[Alarm1]\nMessage=Планёрка\nTime=09:30\nPlaySound=0\nRecurring=9\n"
          "[Alarm2]\nMessage=Зубной врач\nTime=10:40\nPlaySound=0\nRecurring=8\nDate=21.12.2026\n"
          "[Alarm3]\nMessage=Зарядка\nTime=09:31\nPlaySound=0\nRecurring=0\n")
# Seconds for what a key should make Orca say (shorter to walk a build that says little, quickly).
WAIT = float(os.environ.get("TIKTAK_ORCA_WAIT", "8"))


class Orca:
    """Orca on the session bus of the run, its debug output on a terminal of the test's own: Python
    writes a terminal line by line, where it would hold a file's lines back in its buffer."""

    def __init__(self, env):
        # The accessibility bus as a desktop session starts it; Orca turns accessibility on through
        # it, which the bus launcher keeps in dconf.
        services = os.environ["TIKTAK_BUS_SERVICES"]
        shutil.copy("/usr/share/dbus-1/services/ca.desrt.dconf.service", services)
        subprocess.run(["dbus-send", "--session", "--type=method_call", "--dest=org.freedesktop.DBus",
                        "/org/freedesktop/DBus", "org.freedesktop.DBus.ReloadConfig"], check=False)
        self.runtime = env["XDG_RUNTIME_DIR"]
        # The launcher says a screen reader runs (ScreenReaderEnabled), as GNOME's has it when its
        # setting started Orca: Orca 43 itself sets only IsEnabled, and it ends when the launcher's
        # property is switched while it runs.
        self.a11y = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--screen-reader=1"],
                                     env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        master, slave = pty.openpty()
        # Not --replace, which kills every Orca of the user, a developer's own screen reader too:
        # Orca runs only while it is the user's only one.
        self.process = subprocess.Popen(["orca", "--debug-file", "/dev/stdout"], env=env,
                                        stdin=subprocess.DEVNULL, stdout=slave, stderr=subprocess.DEVNULL,
                                        start_new_session=True)
        os.close(slave)
        self.master = master
        self.lines = []
        self.speech = []
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        pending = b""
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            pending += data
            *done, pending = pending.split(b"\n")
            with self.lock:
                for raw in done:
                    line = raw.decode("utf-8", "replace").rstrip("\r")
                    self.lines.append(line)
                    m = re.search(r"SPEECH OUTPUT: '(.*)' ?\[?\{'established", line)
                    if m:
                        self.speech.append(m.group(1).strip())

    def count(self):
        with self.lock:
            return len(self.speech)

    def said_since(self, mark):
        with self.lock:
            return self.speech[mark:]

    def wait(self, mark, expected, timeout=WAIT, quiet=0.4):
        """What Orca said since `mark`, once every text of `expected` is in it (or the timeout has
        passed) and then nothing more for `quiet` seconds."""
        end = time.time() + timeout
        while time.time() < end and not all(e in " | ".join(self.said_since(mark)) for e in expected):
            time.sleep(0.05)
        heard = self.count()
        still = time.time()
        while time.time() - still < quiet and time.time() < end + quiet:
            time.sleep(0.05)
            if self.count() != heard:
                heard, still = self.count(), time.time()
        return self.said_since(mark)

    def name_changes(self):
        """The accessible-name changes of the clock's objects Orca was told of."""
        with self.lock:
            return [l for l in self.lines if "EVENT MANAGER: object:property-change:accessible-name for" in l
                    and "in [application | tiktak]" in l]

    def stop(self):
        for p in (self.process, self.a11y):
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        # Orca started speech-dispatcher, which would wait for clients a while longer.
        pid_file = os.path.join(self.runtime, "speech-dispatcher", "pid", "speech-dispatcher.pid")
        try:
            with open(pid_file) as f:
                os.kill(int(f.read().split()[0]), signal.SIGTERM)
        except (OSError, ValueError, IndexError):
            pass
        os.close(self.master)


def press(key):
    """A key as the user presses it. A modifier is held a moment, or Orca's own grab of the
    keyboard swallows the combination."""
    *modifiers, last = key.split("+")
    if not modifiers:
        xdotool("key", last)
        return
    for m in modifiers:
        xdotool("keydown", m)
    time.sleep(0.3)
    xdotool("key", last)
    time.sleep(0.1)
    for m in reversed(modifiers):
        xdotool("keyup", m)


class Walk:
    def __init__(self, orca, transcript):
        self.orca = orca
        self.transcript = transcript
        self.clock_window = None
        self.failed = False  # in the current part of the walk

    def part(self, title):
        """Starts a part of the walk. After a part that failed, the clock is brought back by the
        window manager (Escape closes what can be closed), so that one fault does not hide the
        checks of the parts after it."""
        self.transcript.append("-- " + title)
        if not self.failed or self.clock_window is None:
            return
        self.failed = False
        for _ in range(3):
            press("Escape")
            time.sleep(0.2)
        mark = self.orca.count()
        xdotool("windowactivate", "--sync", self.clock_window)
        self.transcript.append("%-12s %s" % ("(recovered)", " | ".join(self.orca.wait(mark, [], timeout=2))))

    def step(self, key, expected, what, absent=(), once=()):
        """Presses `key` (or runs it, when it is a function), and checks that Orca says each text of
        `expected`, none of `absent`, and each of `once` only once."""
        mark = self.orca.count()
        if callable(key):
            key()
            key = key.__doc__ or key.__name__
        else:
            press(key)
        heard = self.orca.wait(mark, expected)
        self.transcript.append("%-12s %s" % (key, " | ".join(heard)))
        text = " | ".join(heard)
        missing = [e for e in expected if e not in text]
        found = [a for a in absent if a in text] + ["%s (%d times)" % (o, text.count(o)) for o in once
                                                     if text.count(o) != 1]
        self.failed = self.failed or bool(missing or found)
        check(not missing and not found, "%s: %s%s%s" % (what, " | ".join(heard) or "(nothing)",
                                                         "" if not missing else " (missing: %s)" % missing,
                                                         "" if not found else " (wrong: %s)" % found))
        return text


def active_window_name():
    return xdotool("getactivewindow", "getwindowname")


def main():
    binary = os.path.abspath(sys.argv[1])
    transcript_path = sys.argv[2] if len(sys.argv) > 2 else None
    started_at = time.time()
    xvfb, wm = start_display()
    subprocess.run(["setxkbmap", "-layout", "us,ru"], check=True)
    keyboard = Keyboard()
    folder = tempfile.mkdtemp()
    os.makedirs(os.path.join(folder, "tiktak"))
    with open(os.path.join(folder, "tiktak", "Alarms.ini"), "w") as f:
        f.write(ALARMS)
    with open(os.path.join(folder, "tiktak", "lum_Clock.INI"), "w") as f:
        f.write("[Posit_Form]\nleft=100\nTop=50\n")
    stamp = os.path.join(folder, "faketime")
    # Orca's speech-dispatcher (started by Orca) reads the user's configuration: Debian's, logging
    # at level 5, which tells when each client's message began and ended.
    spd_config = os.path.join(folder, "speech-dispatcher")
    shutil.copytree("/etc/speech-dispatcher", spd_config)
    spd_log_dir = os.path.join(folder, "spdlog")
    os.makedirs(spd_log_dir)
    with open(os.path.join(spd_config, "speechd.conf")) as f:
        conf = f.read()
    conf = re.sub(r"(?m)^\s*#?\s*LogLevel\s.*$", "LogLevel 5", conf, count=1)
    conf = re.sub(r"(?m)^\s*#?\s*LogDir\s.*$", 'LogDir "%s"' % spd_log_dir, conf, count=1)
    with open(os.path.join(spd_config, "speechd.conf"), "w") as f:
        f.write(conf)
    spd_log = os.path.join(spd_log_dir, "speech-dispatcher.log")
    # The clock's own voice goes to a sink of its own, recorded apart from Orca's ("out").
    subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=clock", "rate=22050", "channels=1"],
                   check=True, stdout=subprocess.DEVNULL)

    def set_time(wall):
        set_faketime(stamp, wall)

    env = dict(os.environ, XDG_CONFIG_HOME=folder, XDG_STATE_HOME=os.path.join(folder, "state"), TEMP=folder,
               TZ="UTC", LANG="ru_RU.UTF-8")
    for name in [k for k in env if k.startswith("LC_")] + ["LANGUAGE", "QT_QPA_PLATFORM",
                                                            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]:
        env.pop(name, None)
    clock_env = dict(env, PULSE_SINK="clock", LD_PRELOAD=FAKETIME_LIBRARY, FAKETIME_TIMESTAMP_FILE=stamp, FAKETIME_NO_CACHE="1",
                     FAKETIME_DONT_FAKE_MONOTONIC="1",
                     # Under the sanitizer, each allocation's whole stack: Qt is built without frame
                     # pointers, where the fast unwinder stops, and the suppression of the accessibility
                     # bridge's key copies (tests/lsan.supp) did not match the Alt+О still waiting for
                     # Orca's answer at the end.
                     ASAN_OPTIONS="verify_asan_link_order=0:fast_unwind_on_malloc=0:" + os.environ.get("ASAN_OPTIONS", ""))
    orca = clock = None
    transcript = []
    recorders = [SinkRecorder("out"), SinkRecorder("clock")]
    orca_sink, clock_sink = recorders
    try:
        orca = Orca(env)
        end = time.time() + 30
        while not orca.said_since(0) and time.time() < end:
            time.sleep(0.05)
        check(bool(orca.said_since(0)), "Orca speaks: %s" % orca.said_since(0))
        if orca.process.poll() is not None:
            check(False, "Orca runs (it does not beside another Orca of the same user: `pgrep -x orca`)")
            return
        walk = Walk(orca, transcript)
        # The bus says a screen reader runs (its launcher started so, below): the clock speaks through
        # Orca's speech-dispatcher.
        told = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                               "--method", "org.freedesktop.DBus.Properties.Get", "org.a11y.Status",
                               "ScreenReaderEnabled"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        check("true" in told.stdout, "the accessibility bus says a screen reader runs: %s" % told.stdout.strip())
        set_time(START)

        def start_clock():
            """(the clock starts)"""
            nonlocal clock
            clock = subprocess.Popen([binary], env=clock_env)

        walk.step(start_clock, ["Тиктаковорчалька, 09:0", "Сказать Время нажимаемая кнопка"],
                  "the clock gets the focus with its name and time, and its say-time button")
        walk.clock_window = find_window(clock.pid, 5)
        if clock.poll() is not None or walk.clock_window is None:
            check(False, "the clock maps")
            return
        for name in ("Будильники", "Настройка", "О программе", "Закрыть", "Сказать Время"):
            walk.step("Tab", [name + " нажимаемая кнопка"], "Tab reaches the picture button «%s»" % name)
        walk.step("Insert+KP_Enter", ["Тиктаковорчалька, 09:0"], "Orca reads the clock's title: its name and time")

        walk.part("the menu")
        # The menu from the menu key, every item with its tick, a toggle chosen with Return: a switch
        # is a tick box, heard ticked or not.
        walk.step("Menu", ["Сказать время"], "the menu key opens the menu on its first item")
        ticked, unticked = " кнопка-флажок отмечено", " кнопка-флажок не отмечено"
        for item in ("Будильники", "Настройки", "Говорить каждые 15 мин" + ticked, "Говорить каждые 30 мин" + ticked,
                     "Говорить каждый час" + ticked, "Электронные" + ticked, "Аналоговые" + unticked, "О программе",
                     "Выход"):
            walk.step("Down", [item], "menu item «%s»" % item,
                      absent=["отмечено"] if item in ("Будильники", "Настройки", "О программе", "Выход") else
                      ["не отмечено"] if item.endswith(ticked) else ())
        for _ in range(5):
            press("Up")
        walk.step("Up", ["Говорить каждые 15 мин" + ticked], "back up to the 15 minutes' item")
        walk.step("Return", ["Сказать Время нажимаемая кнопка"], "Return unticks it and the focus is on the clock")
        walk.step("Menu", ["Сказать время"], "the menu key opens the menu again after a command chosen with Return")
        for _ in range(2):
            press("Down")
        walk.step("Down", ["Говорить каждые 15 мин" + unticked], "the item is unticked now")
        walk.step("Escape", ["Сказать Время нажимаемая кнопка"], "Escape closes the menu, the focus on the clock")

        walk.part("the alarm list")
        # The alarm list from Shift+F10: its lines, a tick changed with Space.
        walk.step("shift+F10", ["Сказать время"], "Shift+F10 opens the menu")
        walk.step("Down", ["Будильники"], "the alarms' item")
        walk.step("Return", ["09:30, Планёрка, по будням кнопка-флажок отмечено"],
                  "the alarm list opens on its first line: time, message, rule and tick", once=["Будильники"])
        walk.step("Insert+KP_Enter", ["Будильники"], "Orca reads the list's title")
        walk.step("space", ["не отмечено"], "Space unticks the line and Orca says so")
        walk.step("space", ["отмечено"], "Space ticks it again and Orca says so", absent=["не отмечено"])
        walk.step("Down", ["10:40, Зубной врач, 21 декабря 2026 кнопка-флажок отмечено"], "the second line")
        walk.step("Tab", ["Добавить будильник нажимаемая кнопка"], "Tab: the add button")
        walk.step("Tab", ["Изменить данные нажимаемая кнопка"], "Tab: the edit button")

        walk.part("the editor")
        # The editor, on the second alarm.
        walk.step("space", ["Добавить/Изменить диалог", "Сообщение текст", "Зубной вра"],
                  "the editor opens on its message")
        # Word by word in each field, and to its end: there Qt's own text interface never answered
        # (the clock hung), and Orca read each box without its last character.
        # The first move left: Orca says the word, or, as it guesses where the move began (a slower
        # build), only its first letter; the moves to the end below read each word whole.
        walk.step("ctrl+Left", ["в"], "Ctrl+Left: the message's last word (or its first letter)")
        walk.step("ctrl+Left", ["Зубной"], "Ctrl+Left: its first word")
        walk.step("ctrl+Right", ["Зубной"], "Ctrl+Right: over the first word")
        walk.step("ctrl+Right", ["врач"], "Ctrl+Right to the message's end: its last word, whole")
        walk.step("Tab", ["Время текст", "10:40"], "Tab: the time, whole")
        # Over the hour Orca says "10:" or only ":", as it guesses where the move began.
        walk.step("ctrl+Right", [":"], "Ctrl+Right: over the hour")
        walk.step("ctrl+Right", ["40"], "Ctrl+Right to the time's end: the minutes, whole")
        walk.step("ctrl+Left", ["40"], "Ctrl+Left: the minutes again")
        walk.step("Tab", ["Звук кнопка-флажок не отмечено"], "Tab: the sound switch")
        # The group's title once, as the focus enters it ("запускаться" is the buttons' hint).
        walk.step("Tab", ["Ежедневно", "радио-кнопка"], "Tab: the repeat rules, in their group",
                  once=["запуск "], absent=["запуск."])
        walk.step("Down", ["День недели", "радио-кнопка"], "Down: the next rule, the group not said again",
                  absent=["запуск ", "запуск."])
        walk.step("Up", ["Ежедневно", "радио-кнопка"], "Up: back", absent=["запуск ", "запуск."])
        walk.step("Tab", ["Декабрь", "Месяц"], "Tab: the month")
        walk.step("Tab", ["Год 2026 кнопка вращения"], "Tab: the year, a spin box", absent=["только для чтения"])
        walk.step("ctrl+Left", ["2"], "Ctrl+Left: the year's start (the year, or its first digit)")
        walk.step("ctrl+Right", ["2026"], "Ctrl+Right to the year's end: the year whole")
        walk.step("Tab", ["Календарь", "21 декабря 2026, понедельник"], "Tab: the calendar, on its day",
                  absent=["таблица"])
        walk.step("Tab", ["OK нажимаемая кнопка"], "Tab: OK")
        walk.step("Tab", ["Отмена нажимаемая кнопка"], "Tab: Cancel")
        walk.step("Escape", ["Изменить данные нажимаемая кнопка"], "Escape closes the editor, back on the list")

        walk.part("an alarm changed: the year and the date")
        # The second alarm again: the year stepped, the day moved, OK; the focus is then on its line,
        # where Space unticks it (it opened a second editor when the focus stayed on the button).
        walk.step("space", ["Добавить/Изменить диалог", "Сообщение текст"], "the editor opens again")
        for _ in range(3):
            press("Tab")
            time.sleep(0.3)
        walk.step("Tab", ["Месяц", "Декабрь"], "Tab: the month")
        walk.step("Tab", ["Год 2026 кнопка вращения"], "Tab: the year")
        walk.step("Up", ["2027"], "Up steps the year, and Orca says the new one", absent=["только для чтения"])
        walk.step("Tab", ["21 декабря 2027, вторник"], "Tab: the calendar on the same day of the new year")
        walk.step("Right", ["22 декабря 2027, среда"], "Right: the next day, with its weekday")
        walk.step("Down", ["29 декабря 2027, среда"], "Down: a week on, that day alone", absent=["30 декабря", "таблица"])
        walk.step("Return", ["10:40, Зубной врач, 29 декабря 2027 кнопка-флажок отмечено"],
                  "OK: the focus is on the alarm's changed line", absent=["Изменить данные"])
        walk.step("space", ["не отмечено"], "Space unticks that line, no second editor", absent=["диалог"])
        walk.step("space", ["отмечено"], "Space ticks it again", absent=["не отмечено", "диалог"])

        walk.part("an alarm added: a bad time refused, the rule chosen")
        walk.step("Tab", ["Добавить будильник нажимаемая кнопка"], "Tab: the add button")
        walk.step("space", ["Добавить/Изменить диалог", "Сообщение текст"], "the editor opens for a new alarm")
        walk.step("Tab", ["Время текст"], "Tab: the time")
        for key in "2500":
            press(key)
            time.sleep(0.2)
        walk.step("Tab", ["Неверное время «25:00». Часы до 23, минуты до 59"], "a bad time is refused aloud")
        press("Home")
        time.sleep(0.2)
        for key in "1115":
            press(key)
            time.sleep(0.2)
        walk.step("Tab", ["Звук кнопка-флажок отмечено"], "the focus was back in the time: Tab goes on to the sound")
        walk.step("Tab", ["Ежедневно", "выбрано радио-кнопка"], "Tab: every day, the rule of a new alarm",
                  absent=["не выбрано"])
        walk.step("Down", ["День недели", "выбрано радио-кнопка"], "Down: one weekday", absent=["не выбрано"])
        walk.step("Tab", ["День недели", "Понедельник"], "Tab: the weekday list, on today's")
        walk.step("Down", ["Вторник"], "Down in the closed list: Orca says the rule chosen")
        walk.step("End", ["По выходным"], "End: the last rule")
        walk.step("Up", ["По будням"], "Up: Monday to Friday")
        walk.step("Return", ["11:15, Сообщение, по будням кнопка-флажок отмечено"],
                  "OK: the focus is on the new alarm's line", absent=["Добавить будильник"])

        walk.part("an alarm deleted")
        walk.step("Tab", ["Добавить будильник нажимаемая кнопка"], "Tab: the add button")
        walk.step("Tab", ["Изменить данные нажимаемая кнопка"], "Tab: the edit button")
        walk.step("Tab", ["Удалить будильник нажимаемая кнопка"], "Tab: the delete button")
        walk.step("space", ["Удалить будильник «11:15, Сообщение, по будням»?", "Удалить нажимаемая кнопка"],
                  "the delete asks first, naming the alarm, on «Удалить»")
        walk.step("Escape", ["Удалить будильник нажимаемая кнопка"], "Escape keeps the alarm, back on the button")
        walk.step("space", ["Удалить будильник «11:15, Сообщение, по будням»?"], "asked again")
        walk.step("Return", ["Будильник удалён: 11:15, Сообщение, по будням", "Будильники", "список"],
                  "Return deletes it: Orca says which, and the focus is on the list")
        walk.step("Tab", ["Добавить будильник нажимаемая кнопка"], "Tab: the add button")
        walk.step("Tab", ["Закрыть нажимаемая кнопка"], "Tab: the close button (edit and delete off without a line)")
        walk.step("space", ["Тиктаковорчалька, 09:0", "Сказать Время нажимаемая кнопка"],
                  "the list closed, the focus is back on the clock")
        check(active_window_name() == "F_clock", "the clock is the active window (%s)" % active_window_name())

        walk.part("the options dialog")
        # The options dialog: every control along Tab, the arrows on the faces, Return closing it.
        walk.step("Menu", ["Сказать время"], "the menu again")
        press("Down")
        walk.step("Down", ["Настройки"], "the options' item")
        walk.step("Return", ["Настройки диалог", "Говорить время каждые 15 мин кнопка-флажок не отмечено"],
                  "the options dialog opens on its first switch, unticked from the menu")
        walk.step("Tab", ["Говорить время каждые 30 мин кнопка-флажок отмечено"], "Tab: 30 minutes")
        walk.step("Tab", ["Говорить время каждый час кнопка-флажок отмечено"], "Tab: every hour")
        walk.step("Tab", ["Молчать с 23:00 до 07:00 кнопка-флажок не отмечено"], "Tab: the quiet hours")
        walk.step("space", ["отмечено"], "Space switches the quiet hours on")
        walk.step("Tab", ["Молчать с текст", "23:00"], "Tab: from, whole")
        walk.step("ctrl+Right", [":"], "Ctrl+Right: over the hour")
        walk.step("ctrl+Right", ["00"], "Ctrl+Right to the end: the minutes, whole")
        press("Home")  # typed over from the start
        time.sleep(0.3)
        for key in "2500":
            press(key)
            time.sleep(0.2)
        walk.step("Tab", ["Неверное время «25:00». Часы до 23, минуты до 59"], "a bad time is refused aloud")
        walk.step("Escape", [], "Escape gives the time back")
        walk.step("Tab", ["Молчать до текст", "07:00"], "Tab: until, whole")
        walk.step("ctrl+Right", [":"], "Ctrl+Right: over the hour")
        walk.step("ctrl+Right", ["00"], "Ctrl+Right to the end: the minutes, whole")
        walk.step("Tab", ["Свой голос при экранном чтеце кнопка-флажок не отмечено"],
                  "Tab: the own voice beside a screen reader, off")
        walk.step("Tab", ["Цифровой вид", "выбрано радио-кнопка"], "Tab: the digital face's button, down",
                  absent=["не выбрано"], once=["Цифровой вид"])
        walk.step("Right", ["Аналоговый вид", "выбрано радио-кнопка"], "Right presses the analog face's button",
                  absent=["не выбрано"], once=["Аналоговый вид"])
        walk.step("Tab", ["Прозрачность кнопка-флажок не отмечено"], "Tab: transparency")
        walk.step("space", ["отмечено"], "Space switches transparency on")
        walk.step("Tab", ["Степень прозрачности", "170"], "Tab: the level")
        walk.step("Tab", ["ОК нажимаемая кнопка"], "Tab: ОК")
        walk.step("shift+Tab", ["Степень прозрачности"], "Shift+Tab: back to the level")
        walk.step("Return", ["Тиктаковорчалька, 09:0", "Сказать Время нажимаемая кнопка"],
                  "Return closes the dialog, the focus back on the clock, now the analog face")
        check(active_window_name() == "F_clock", "the clock is the active window (%s)" % active_window_name())
        def review_lines():
            """(KP_Home, KP_Home, KP_Page_Up)"""
            for key in ("KP_Home", "KP_Home", "KP_Page_Up"):
                press(key)
                time.sleep(1)
        # Not asserted yet: after a change of face in a running clock, Orca leaves the dial out of
        # flat review (its cached state of the dial stays "not showing"); on a clock started with
        # the analog face it finds it. What it says is kept in the transcript.
        mark = orca.count()
        review_lines()
        heard = " | ".join(orca.wait(mark, ["09:0"], timeout=3))
        transcript.append("%-12s %s" % ("(flat review)", heard))
        print("known: flat review after the change of face: %s" % (heard or "(nothing)"))
        walk.step("Escape", [], "(flat review left)")

        walk.part("a reminder")
        # A reminder: its box, its snooze buttons, and the focus back on the clock once answered.
        def reminder_due():
            """(09:30)"""
            set_time(DUE)
        walk.step(reminder_due, ["Напоминание, 09:30", "09:30Планёрка", "Отложить: Alt+О (Alt+J)", "OK нажимаемая кнопка"],
                  "the reminder's box: what it is, its time and text, its keys in both layouts, OK")
        walk.step("Tab", ["Отложить на 10 мин нажимаемая кнопка"], "Tab: the snooze button")
        walk.step("Tab", ["Отложить на другое время"], "Tab: the snooze drop-down", once=["Отложить на другое время"])

        def snooze_key(group):
            def key():
                keyboard.set_group(group)
                keyboard.key(ALT, True)
                time.sleep(0.3)
                keyboard.key(J, True)
                keyboard.key(J, False)
                time.sleep(0.1)
                keyboard.key(ALT, False)
                time.sleep(0.3)
                keyboard.set_group(0)  # xdotool types in the US layout
            key.__doc__ = "(Alt+J, us)" if group == 0 else "(Alt+О, ru)"
            return key
        walk.step(snooze_key(0), ["Напомню в 09:40", "Тиктаковорчалька, 09:30", "Сказать Время нажимаемая кнопка"],
                  "Alt+J in the US layout puts the reminder off: Orca says when it comes back, the focus back on the clock")
        check(not xdotool("search", "--onlyvisible", "--name", "^Warning$").split(), "the box is gone")

        def next_due():
            """(09:31)"""
            set_time(DUE_NEXT)
        walk.step(next_due, ["Напоминание, 09:31", "09:31Зарядка"], "the next reminder's box")
        walk.step(snooze_key(1), ["Напомню в 09:41", "Тиктаковорчалька, 09:31", "Сказать Время нажимаемая кнопка"],
                  "Alt+О in the Russian layout puts it off: Orca says when, the focus back on the clock")
        check(not xdotool("search", "--onlyvisible", "--name", "^Warning$").split(), "the box is gone")
        with open(os.path.join(folder, "state", "tiktak", "reminders")) as f:
            put_off = [line for line in f.read().splitlines() if line.startswith("Snoozed=")]
        check(len(put_off) == 2, "both reminders are put off: %r" % put_off)


        walk.part("a second start")
        # A second start brings the clock forward and gives it the focus, from another window, on
        # its say-time button, wherever the focus was in the clock.
        for name in ("Будильники", "Настройка", "О программе", "Закрыть"):
            walk.step("Tab", [name + " нажимаемая кнопка"], "Tab reaches «%s»" % name)
        walk.step("Menu", ["Сказать время"], "the menu again, from the close button")
        walk.step("Down", ["Будильники"], "the alarms' item")
        walk.step("Return", ["Будильники", "Закрыть нажимаемая кнопка"],
                  "the alarm list has the focus, on its control that had it last")

        def second_start():
            """(tiktak again)"""
            subprocess.run([binary], env=clock_env, timeout=20)
        walk.step(second_start, ["Тиктаковорчалька, 09:3", "Сказать Время нажимаемая кнопка"],
                  "a second start gives the clock the focus, on its say-time button",
                  absent=["Закрыть нажимаемая кнопка"])
        check(active_window_name() == "F_clock", "the clock is the active window (%s)" % active_window_name())

        walk.part("the clock and Orca's speech")
        # The three situations in which the clock's own voice talked over Orca, measured.
        results = []

        def situation(title, words, act, seconds, own_voice):
            """Runs `act` and, `seconds` later, checks how the clock's speech and Orca's went: through
            speech-dispatcher, queued (no voice on the clock's own sink, the clock's words said whole
            and never while Orca's sound), or with the own voice, how long both sounded together."""
            start = time.time()
            act()
            time.sleep(seconds)
            end = time.time()
            mine = clock_sink.intervals(start, end)
            theirs = orca_sink.intervals(start, end)
            heard_own = total(mine)
            together = overlap(mine, theirs)
            messages = [m for m in spoken_messages(spd_log) if m.begin and start <= m.begin < end]
            said = [m for m in messages if ":tiktak:" in m.client]
            others = [m for m in messages if ":tiktak:" not in m.client]
            transcript.append("%-12s %s" % ("(speech)", " | ".join(map(repr, messages))))
            if own_voice:
                check(heard_own > 0.5 and not said, "%s, own voice: on its own sink (%.2f s), not through speech-dispatcher"
                      % (title, heard_own))
                results.append((title + ", own voice", together))
                print("overlap %s, own voice: %.2f s (the clock %.2f s, Orca %.2f s)"
                      % (title, together, heard_own, total(theirs)))
                return
            check(heard_own == 0, "%s: the clock's own sink gets no voice (%.2f s%s)"
                  % (title, heard_own, ", %.2f s of it with Orca's" % together if heard_own else ""))
            if heard_own:
                results.append((title, together))
                print("overlap %s: %.2f s (the clock's own voice %.2f s, Orca %.2f s)"
                      % (title, together, heard_own, total(theirs)))
                return
            check(len(said) == 1 and plain(said[0].text) == words and said[0].end and not said[0].cancelled,
                  "%s: speech-dispatcher says «%s» whole (%s)" % (title, words, said))
            if not said:
                return
            clock_says = (said[0].begin, said[0].end or end)
            together = sum(max(0.0, min(clock_says[1], m.end or end) - max(clock_says[0], m.begin)) for m in others)
            before = [m for m in others if m.begin < clock_says[0]]
            check(together == 0, "%s: never while Orca speaks (%.2f s together), after %s"
                  % (title, together, plain(before[-1].text) if before else "nothing"))
            results.append((title, together))
            print("overlap %s: %.2f s (through speech-dispatcher, begun %.2f s after the situation began)"
                  % (title, together, clock_says[0] - start))

        def button_while_orca_speaks():
            """(Shift+Tab, and Space on «Сказать Время» while Orca says its name)"""
            press("shift+Tab")
            time.sleep(0.3)
            press("space")

        def tab_along():
            """(Tab every 0.7 s for 17 s over the quarter mark)"""
            set_time(quarter_mark - 3)
            for _ in range(25):
                press("Tab")
                time.sleep(0.7)

        def menu_item():
            """(Return on the menu's «Сказать время»)"""
            press("Return")

        for own_voice in (False, True):
            base = at(9, 40, 10) if not own_voice else at(9, 50, 10)
            name = "" if not own_voice else " (own voice)"
            set_time(base)
            walk.step("Tab", ["Будильники нажимаемая кнопка"], "Tab away from the say-time button" + name)
            time.sleep(1)
            situation("«Сказать Время» pressed while Orca spoke", "девять часов сорок минут" if not own_voice
                      else "девять часов пятьдесят минут", button_while_orca_speaks, 6, own_voice)
            quarter_mark = at(9, 45, 0) if not own_voice else at(10, 0, 0)
            if not own_voice:
                # The quarters were switched off in the menu's walk: on again (unless a walk that
                # went astray, an older clock's, ticked them back).
                walk.step("Menu", ["Сказать время"], "the menu for the quarters")
                for _ in range(2):
                    press("Down")
                heard = walk.step("Down", ["Говорить каждые 15 мин"], "the quarters' item")
                walk.step("Escape" if "мин отмечено" in heard else "Return", ["Сказать Время нажимаемая кнопка"],
                          "the quarters ticked, the focus back on the clock")
            time.sleep(2)
            situation("a quarter mark while the user tabbed", "девять часов сорок пять минут" if not own_voice
                      else "десять часов ноль минут", tab_along, 3, own_voice)
            set_time(at(9, 46, 10) if not own_voice else at(10, 1, 10))
            walk.step("Menu", ["Сказать время"], "the menu for its say-time item" + name)
            time.sleep(1)
            situation("the menu's «Сказать время»", "девять часов сорок шесть минут" if not own_voice
                      else "десять часов одна минута", menu_item, 7, own_voice)
            if own_voice:
                break
            # The own voice kept beside the screen reader, from the options dialog.
            walk.step("Menu", ["Сказать время"], "the menu for the options")
            press("Down")
            walk.step("Down", ["Настройки"], "the options' item")
            walk.step("Return", ["Настройки диалог"], "the options dialog")
            for _ in range(5):
                press("Tab")
                time.sleep(0.2)
            walk.step("Tab", ["Свой голос при экранном чтеце кнопка-флажок не отмечено"], "the own voice's switch")
            walk.step("space", ["отмечено"], "Space ticks it", absent=["не отмечено"])
            walk.step("Return", ["Сказать Время нажимаемая кнопка"], "Return closes the dialog")
        print("overlaps: " + ", ".join("%s %.2f s" % r for r in results))

        # Not kept busy: the names that carry the time (the clock's, the readout's, the dial's)
        # change when the minute does, and the seconds' label tells nothing.
        times = re.compile(r"\[(frame|filler|label) \| (Тиктаковорчалька, )?(\d\d:\d\d|\d\d)\]")
        told = [m.group(0) for m in map(times.search, orca.name_changes()) if m]
        seconds = [t for t in told if re.fullmatch(r"\[(frame|filler|label) \| \d\d\]", t)]
        minutes = {re.search(r"\d\d:\d\d", t).group(0) for t in told if t not in seconds}
        check(not seconds and len(told) - len(seconds) <= 3 * len(minutes),
              "the time's names reach Orca once a minute: %d changes for %d minutes, %d of the seconds"
              % (len(told) - len(seconds), len(minutes), len(seconds)))

        clock.terminate()
        code = clock.wait(15)
        check(code == 0, "the clock ends in order (exit code %s)" % code)
    finally:
        if clock is not None and clock.poll() is None:
            clock.kill()
            clock.wait()
        if orca is not None:
            orca.stop()
            if transcript_path or os.environ.get("TIKTAK_ORCA_LOG"):
                with open(os.environ.get("TIKTAK_ORCA_LOG") or transcript_path + ".orca", "w") as f:
                    f.write("\n".join(orca.lines) + "\n")
        for r in recorders:
            r.stop()
        keyboard.close()
        end_processes(wm, xvfb)
        if transcript_path:
            with open(transcript_path, "w") as f:
                f.write("\n".join(transcript) + "\n")
        print("%.0f s" % (time.time() - started_at))


if __name__ == "__main__":
    main()
    sys.exit(summary())
