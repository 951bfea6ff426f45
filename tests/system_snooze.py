#!/usr/bin/python3
"""Reminders put off (snoozed) from their boxes, with the real program on a real X server with a
window manager (Xvfb + openbox), its wall time moved with libfaketime and its boxes read as a
screen reader reads them (AT-SPI): put off for 5 minutes through the box's drop-down with the
keyboard, the reminder is not brought early by a wall clock set past its time (5 minutes of real
time have not gone by), and the state file follows the wall clock; the clock killed with kill -9
and started after that time, it comes once, late, saying so; put off again from the button, which
offers the 5 minutes chosen, also after kill -9; put off and its alarm deleted in the alarm list:
it does not come again; put off, then started twice with a wall clock in 2000 and set right: it
comes at the moment the state file kept.

    tests/with-pulse.sh /usr/bin/python3 tests/system_snooze.py BUILD_DIR/tiktak
"""
import calendar
import os
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

from system_late import Clock, application, at, box_windows, boxes, wait_for_boxes
from xdesktop import check, start_accessibility_bus, start_display, stop_accessibility_bus, summary, xdotool

ALARMS = ("[Global Options]\nAlarmCount=2\n"
          "[Alarm1]\nMessage=Чай\nTime=07:05\nPlaySound=0\nRecurring=0\n"
          "[Alarm2]\nMessage=Обед\nTime=13:00\nPlaySound=0\nRecurring=0\n")


def snoozed_lines(state):
    try:
        with open(state) as f:
            return [line for line in f.read().splitlines() if line.startswith("Snoozed=")]
    except FileNotFoundError:
        return []


def moment(text):
    """The "hh:mm" of a moment as the state file has it (UTC, which the clock runs in)."""
    return text[11:16]


def comes_late(line):
    """The text of the box of a reminder put off, as its state line names it, shown late."""
    due, snoozed_at = line[len("Snoozed="):].split(" ")[:2]
    return "07:05Чай\nОтложено в %s\nПропущенное напоминание: сегодня в %s" % (moment(snoozed_at), moment(due))


def find(node, role, name=None):
    """The first accessible below node with the role (and name), depth first."""
    for child in node or []:
        if child is None:
            continue
        if child.getRoleName() == role and (name is None or child.name == name):
            return child
        found = find(child, role, name)
        if found is not None:
            return found
    return None


def press(pid, name):
    """Presses the open reminder box's button of that name over AT-SPI."""
    for window in application(pid) or []:
        if window is not None and window.getRoleName() == "alert":
            button = find(window, "push button", name)
            if button is not None:
                button.queryAction().doAction(0)
                return True
    return False


def texts(pid):
    return sorted(text for text, _ in boxes(pid))


def main():
    binary = os.path.abspath(sys.argv[1])
    xvfb, wm = start_display()
    a11y = start_accessibility_bus()
    folder = tempfile.mkdtemp()
    os.makedirs(os.path.join(folder, "tiktak"))
    with open(os.path.join(folder, "tiktak", "Alarms.ini"), "w") as f:
        f.write(ALARMS)
    state = os.path.join(folder, "state", "tiktak", "reminders")
    clock = Clock(binary, folder)
    try:
        # 1. Put off for 5 minutes through the drop-down, with the keyboard.
        check(clock.start(at(0, 7, 4, 57)), "the clock maps")
        check(wait_for_boxes(1, 8) is not None and texts(clock.process.pid) == ["07:05Чай"], "the tea is due")
        box = box_windows()[0]
        xdotool("windowactivate", "--sync", box)
        xdotool("key", "--clearmodifiers", "alt+Down")
        time.sleep(0.5)
        xdotool("key", "Down", "Return")  # the first length: 5 minutes
        gone = time.time() + 5
        while box_windows() and time.time() < gone:
            time.sleep(0.05)
        check(not box_windows(), "choosing 5 minutes in the drop-down ends the box")
        lines = snoozed_lines(state)
        check(len(lines) == 1, "the state file keeps the reminder put off: %r" % lines)
        clock.set_time(at(0, 7, 9, 50))
        time.sleep(4)
        check(not box_windows(), "not before its 5 minutes")
        clock.set_time(at(0, 7, 10, 2))
        time.sleep(4)
        check(not box_windows(), "nor when the wall clock is set past them: 5 minutes of real time have not gone by")
        lines = snoozed_lines(state)
        check(len(lines) == 1 and moment(lines[0][len("Snoozed="):]) >= "07:14",
              "the state file moves its time with the wall clock: %r" % lines)

        # 2. Killed with kill -9 and started after that time: it comes once, late. Put off again
        # (the button offers the 5 minutes chosen), kill -9 again, started after its time: again.
        for step in ("the first", "the second"):
            expected = comes_late(lines[0]) if lines else None
            clock.stop(signal.SIGKILL)
            check(clock.start(at(0, 7, 16) if step == "the first" else at(0, 7, 40)),
                  "the clock maps after kill -9, after the reminder's time (%s time)" % step)
            wait_for_boxes(1, 6)
            time.sleep(4.5)
            shown = texts(clock.process.pid)
            check(shown == [expected], "it comes once, late: %r (%s time)" % (shown, step))
            check(not snoozed_lines(state), "and the state file no longer keeps it")
            # The length chosen is a setting, kept a second after it was chosen: kill -9 loses it not.
            check(press(clock.process.pid, "Отложить на 5 мин"), "the snooze button offers 5 minutes")
            time.sleep(1)
            lines = snoozed_lines(state)
            check(not box_windows() and len(lines) == 1, "pressed, it ends the box and is kept")

        # 3. Put off (above), then its alarm deleted in the alarm list: it does not come again.
        r = subprocess.run(["gdbus", "call", "--session", "--dest", "io.github.tiktak_clock.tiktak", "--object-path",
                            "/io/github/tiktak_clock/tiktak", "--method", "org.freedesktop.Application.ActivateAction",
                            "alarms", "[]", "{}"], capture_output=True, text=True, timeout=10)
        check(r.returncode == 0, "the alarm list opens: %s" % (r.stdout + r.stderr).strip())
        time.sleep(1)
        app = application(clock.process.pid)
        # The list of the window "Будильники", which names it (the list has no name of its own).
        alarms = find(find(app, "frame", "Будильники"), "list")
        check(alarms is not None, "the alarm list is read over AT-SPI")
        if alarms is not None:
            # A click on the first line, right of its tick box, selects it.
            first = alarms.getChildAtIndex(0)
            x, y, w, h = first.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            xdotool("mousemove", str(x + w - 20), str(y + h // 2), "click", "1")
            time.sleep(0.3)
            delete = find(app, "push button", "Удалить будильник")
            check(delete is not None and delete.getState().contains(pyatspi.STATE_ENABLED), "the first line is selected")
            if delete is not None:
                delete.queryAction().doAction(0)
            # The question before the delete: its default button, "Удалить".
            time.sleep(1)
            confirm = find(application(clock.process.pid), "push button", "Удалить")
            check(confirm is not None, "the delete asks first")
            if confirm is not None:
                confirm.queryAction().doAction(0)
            time.sleep(1)
        with open(os.path.join(folder, "tiktak", "Alarms.ini")) as f:
            left = f.read()
        check("Чай" not in left and not snoozed_lines(state), "the tea's alarm is deleted, and what was put off from it")
        clock.set_time(at(0, 7, 45))
        time.sleep(4.5)
        check(not box_windows(), "it does not come again")

        # 4. Put off, then killed and started twice with its wall clock in 2000 (a machine without
        # a working hardware clock), then set right a few seconds before the moment it is due:
        # the state file keeps that moment all along, and it comes at it, not late.
        clock.set_time(at(0, 12, 59, 58))
        check(wait_for_boxes(1, 6) is not None and texts(clock.process.pid) == ["13:00Обед"], "the lunch is due")
        check(press(clock.process.pid, "Отложить на 5 мин"), "and put off for 5 minutes")
        time.sleep(1)
        lines = snoozed_lines(state)
        check(len(lines) == 1, "the state file keeps it: %r" % lines)
        for start in ("first", "second"):
            clock.stop(signal.SIGKILL)
            check(clock.start(calendar.timegm((2000, 1, 1, 0, 0, 0, 0, 0, 0))),
                  "the clock maps with its wall clock in 2000 (%s start)" % start)
            time.sleep(4.5)
            check(not box_windows() and snoozed_lines(state) == lines,
                  "nothing comes, and the state file keeps its moment: %r (%s start)" % (snoozed_lines(state), start))
        due = calendar.timegm(time.strptime(lines[0][len("Snoozed="):][:19], "%Y-%m-%dT%H:%M:%S")) + 1
        clock.set_time(due - 5)
        check(wait_for_boxes(1, 3.5) is None, "set right, it does not come before its moment")
        check(wait_for_boxes(1, 6) is not None and texts(clock.process.pid) == ["13:00Обед\nОтложено в 13:00"],
              "it comes at it, not late: %r" % texts(clock.process.pid))
        check(not snoozed_lines(state), "and the state file no longer keeps it: %r" % snoozed_lines(state))
    finally:
        clock.stop(signal.SIGKILL)
        stop_accessibility_bus(a11y)
        wm.kill()
        xvfb.kill()


if __name__ == "__main__":
    main()
    sys.exit(summary())
