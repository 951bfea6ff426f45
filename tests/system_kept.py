#!/usr/bin/python3
"""Nothing the user did is undone, with the real program on a real X server with a window manager
(Xvfb + openbox), its wall time moved with libfaketime and its windows read and driven as a screen
reader does (AT-SPI):
- a reminder put off goes with its alarm when another writer removes the alarm from Alarms.ini,
  with the clock running and with it off (no box «Отложено», none «Пропущенное напоминание»);
- unticking the line of its alarm drops it too;
- an alarm with a rule the editor does not offer (Recurring=11, never due), opened in the editor
  and confirmed with OK unchanged, stays never due: the editor names the rule, the file keeps 11,
  and its minute brings no box;
- a setting changed in the menu and the window's new place are in lum_Clock.INI a second or two
  later: a kill -9 loses neither, and the clock starts again where it was moved;
- an alarm written into Alarms.ini by hand after its minute, seen by the running clock, is not
  shown as missed after a kill -9 and a start.

    tests/with-pulse.sh /usr/bin/python3 tests/system_kept.py BUILD_DIR/tiktak
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

from system_late import Clock, application, at, box_windows, boxes, wait_for_boxes
from system_snooze import find, press, snoozed_lines
from xdesktop import (check, find_window, start_accessibility_bus, start_display, stop_accessibility_bus, summary,
                      xdotool)

TEA = "[Alarm%d]\nMessage=Чай\nTime=07:05\nPlaySound=0\nRecurring=0\n"
LUNCH = "[Alarm%d]\nMessage=Обед\nTime=07:05\nPlaySound=0\nRecurring=0\n"
NEVER = "[Alarm%d]\nMessage=Никогда\nTime=07:06\nPlaySound=0\nRecurring=11\n"
EARLY = "[Alarm%d]\nMessage=Зарядка\nTime=07:00\nPlaySound=0\nRecurring=0\n"


def alarms_file(*sections):
    return "[Global Options]\nAlarmCount=%d\n" % len(sections) + "".join(s % (i + 1) for i, s in enumerate(sections))


def write_by_hand(path, text):
    """As an editor or a sync writes the file: a new one renamed over it."""
    with open(path + ".new", "w") as f:
        f.write(text)
    os.replace(path + ".new", path)


def wait_until(condition, timeout):
    end = time.time() + timeout
    while time.time() < end:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def open_alarm_list():
    r = subprocess.run(["gdbus", "call", "--session", "--dest", "io.github.tiktak_clock.tiktak", "--object-path",
                        "/io/github/tiktak_clock/tiktak", "--method", "org.freedesktop.Application.ActivateAction",
                        "alarms", "[]", "{}"], capture_output=True, text=True, timeout=10)
    time.sleep(1)
    return r.returncode == 0


def select_line(pid, index):
    """Clicks the alarm list's line right of its tick box, which selects it; gives the list."""
    # The list of the window "Будильники", which names it (the list has no name of its own).
    alarms = find(find(application(pid), "frame", "Будильники"), "list")
    if alarms is None:
        return None
    line = alarms.getChildAtIndex(index)
    x, y, w, h = line.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", str(x + w - 20), str(y + h // 2), "click", "1")
    time.sleep(0.3)
    return alarms


def window_named(pid, role, name):
    for window in application(pid) or []:
        if window is not None and window.getRoleName() == role and (name is None or window.name.strip() == name):
            return window
    return None


def main():
    binary = os.path.abspath(sys.argv[1])
    xvfb, wm = start_display()
    a11y = start_accessibility_bus()
    folder = tempfile.mkdtemp()
    os.makedirs(os.path.join(folder, "tiktak"))
    alarms = os.path.join(folder, "tiktak", "Alarms.ini")
    settings = os.path.join(folder, "tiktak", "lum_Clock.INI")
    with open(alarms, "w") as f:
        f.write(alarms_file(TEA, LUNCH, NEVER))
    with open(settings, "w") as f:
        f.write("[Posit_Form]\nleft=100\nTop=50\n[Snooze]\nMinutes=5\n")
    state = os.path.join(folder, "state", "tiktak", "reminders")
    clock = Clock(binary, folder)
    try:
        check(clock.start(at(0, 7, 4, 57)), "the clock maps")
        pid = clock.process.pid
        check(wait_for_boxes(2, 8) is not None, "the tea and the lunch are due")
        check(press(pid, "Отложить на 5 мин") and wait_until(lambda: len(box_windows()) == 1, 3)
              and press(pid, "Отложить на 5 мин") and wait_until(lambda: not box_windows(), 3),
              "both are put off for 5 minutes")
        check(wait_until(lambda: len(snoozed_lines(state)) == 2, 3), "the state file keeps both")

        # 1. The lunch's line unticked in the alarm list: what was put off from it goes.
        check(open_alarm_list(), "the alarm list opens")
        listed = select_line(pid, 1)
        check(listed is not None, "the alarm list is read over AT-SPI")
        xdotool("key", "space")
        ok = wait_until(lambda: len(snoozed_lines(state)) == 1, 3)
        lines = snoozed_lines(state)
        check(ok and "%D0%9E%D0%B1%D0%B5%D0%B4" not in lines[0], "unticking the lunch drops it: %r" % lines)

        # 2. Another writer removes the tea while the clock runs: what was put off from it goes.
        write_by_hand(alarms, alarms_file(LUNCH, NEVER))
        check(wait_until(lambda: not snoozed_lines(state), 4),
              "removed from Alarms.ini by hand, the tea's alarm takes what was put off from it along")

        # 3. The "never" alarm through the editor: OK without a change keeps it never due.
        select_line(pid, 1)
        edit = find(application(pid), "push button", "Изменить данные")
        check(edit is not None, "the edit button is found")
        if edit is not None:
            edit.queryAction().doAction(0)
        editor = None
        end = time.time() + 5
        while editor is None and time.time() < end:
            editor = window_named(pid, "dialog", "Добавить/Изменить")
            time.sleep(0.2)
        check(editor is not None, "the editor opens")
        if editor is not None:
            # Named without the dots that lay the caption "запуск .... никогда (правило 11)" out.
            group = find(editor, "panel", "запуск: никогда (правило 11)") or \
                find(editor, "grouping", "запуск: никогда (правило 11)")
            check(group is not None, "the editor names the rule it does not offer")
            radios = []
            for name in ("Ежедневно", "День недели", "Дата"):
                r = find(editor, "radio button", name)
                radios.append(r is not None and r.getState().contains(pyatspi.STATE_CHECKED))
            check(radios == [False, False, False], "and checks none of its repeat buttons: %r" % radios)
            ok_button = find(editor, "push button", "OK")
            check(ok_button is not None, "its OK is found")
            if ok_button is not None:
                ok_button.queryAction().doAction(0)
        time.sleep(1.5)
        with open(alarms) as f:
            text = f.read()
        check("Message=Никогда" in text and "Recurring=11" in text,
              "the alarm file keeps Recurring=11 after OK: %r" % text)
        clock.set_time(at(0, 7, 6, 0))
        time.sleep(4)
        check(not box_windows(), "the never alarm does not ring in its minute")

        # 4. A setting changed in the menu and the window moved, then kill -9.
        w = find_window(pid, 5)
        check(w is not None and "Position: 100,50" in xdotool("getwindowgeometry", w), "the clock is at its place")
        xdotool("mousemove", "130", "70", "click", "3")  # on the readout
        time.sleep(0.5)
        # Сказать время, Будильники, Настройки, then the switch every 15 minutes.
        xdotool("key", "Down", "Down", "Down", "Down", "Return")
        time.sleep(0.3)
        xdotool("windowmove", w, "321", "234")
        time.sleep(2.5)
        clock.stop(signal.SIGKILL)
        with open(settings) as f:
            kept = f.read()
        check("15_=0" in kept, "the announcement switch is in lum_Clock.INI before the kill -9: %r" % kept)
        check("left=321" in kept and "Top=234" in kept, "and the window's new place")
        check("Minutes=5" in kept, "and the snooze length stays")

        # 5. Put off, kill -9, the alarm removed by hand while the clock is off: it does not come.
        write_by_hand(alarms, alarms_file(TEA, LUNCH, NEVER))
        check(clock.start(at(1, 7, 4, 57)), "the clock maps again")
        pid = clock.process.pid
        w = find_window(pid, 5)
        x, y = [int(v) for v in xdotool("getwindowgeometry", w).split("Position: ")[1].split()[0].split(",")]
        check((x, y) == (321, 234), "where it was moved before the kill -9 (%d, %d)" % (x, y))
        check(wait_for_boxes(2, 8) is not None, "the tea and the lunch are due the next day")
        for _ in range(2):
            press(pid, "Отложить на 5 мин")
            time.sleep(0.7)
        check(wait_until(lambda: len(snoozed_lines(state)) == 2, 3), "both put off and kept")
        clock.stop(signal.SIGKILL)
        write_by_hand(alarms, alarms_file(LUNCH, NEVER))
        check(clock.start(at(1, 7, 30)), "the clock maps after kill -9, after their time")
        pid = clock.process.pid
        wait_for_boxes(1, 6)
        time.sleep(2.5)
        shown = sorted(text for text, _ in boxes(pid))
        check(shown == ["07:05Обед\nОтложено в 07:05\nПропущенное напоминание: сегодня в 07:10"],
              "only the lunch comes, late; the tea removed while the clock was off does not: %r" % shown)
        check(not snoozed_lines(state), "and the state file keeps neither")

        # 6. An alarm written into Alarms.ini by hand after its minute, then kill -9 and a start:
        # the clock first saw it after its minute, so it is not missed, as after SIGTERM.
        clock.stop(signal.SIGKILL)
        write_by_hand(alarms, alarms_file(NEVER))
        check(clock.start(at(2, 6, 50)), "the clock maps at 06:50")
        time.sleep(3)
        clock.set_time(at(2, 7, 40))
        time.sleep(3)
        write_by_hand(alarms, alarms_file(NEVER, EARLY))
        time.sleep(3)
        clock.stop(signal.SIGKILL)
        check(clock.start(at(2, 7, 41)), "the clock maps after kill -9")
        time.sleep(4.5)
        shown = sorted(text for text, _ in boxes(clock.process.pid))
        check(shown == [], "the alarm added at 07:40 for 07:00 is not shown as missed: %r" % shown)
    finally:
        clock.stop(signal.SIGKILL)
        stop_accessibility_bus(a11y)
        wm.kill()
        xvfb.kill()


if __name__ == "__main__":
    main()
    sys.exit(summary())
