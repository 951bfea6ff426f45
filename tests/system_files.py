#!/usr/bin/python3
"""Files that are not files, under the real program on a real X server with a window manager
(Xvfb + openbox): each file the clock reads (lum_Clock.INI, Alarms.ini, the reminders' state) made
a pipe, a link to /dev/zero and a 51 MB file in turn. Each time the window maps, the error box
names the file and what is wrong with it, the memory stays small (the peak resident size, over a
window moved and the file touched so that it is looked at again), SIGTERM ends the clock within
2 s with status 0, and the file is as it was: the INI files in their place, the state file under
the name it was set aside to, a good one written in its place. Then lum_Clock.INI edited by hand
while the clock runs, and the window moved.

    tests/with-pulse.sh /usr/bin/python3 tests/system_files.py BUILD_DIR/tiktak
"""
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

import pyatspi

from xdesktop import (check, end_processes, find_window, start_accessibility_bus, start_display,
                      stop_accessibility_bus, summary, xdotool)

BIG = 51 << 20
MAX_PEAK_KB = 120 << 10  # the clock alone peaks near 40 MB; reading the big file cost 500 MB
FILES = {
    "lum_Clock.INI": ("tiktak/lum_Clock.INI", "lum_Clock.INI is {why}: it is not read, and not written over"),
    "Alarms.ini": ("tiktak/Alarms.ini", "Alarms.ini is {why}: it is not read, and not written over"),
    "reminders": ("state/tiktak/reminders", "The reminders' state file {path} is {why}: "),
}
KINDS = {
    "a pipe": "not a plain file",
    "a link to /dev/zero": "not a plain file",
    "a 51 MB file": None,  # each reader's own limit
}
LIMITS = {"lum_Clock.INI": "larger than 4 MB", "Alarms.ini": "larger than 4 MB", "reminders": "larger than 1 MB"}


def make(path, kind):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if kind == "a pipe":
        os.mkfifo(path, 0o600)
    elif kind == "a link to /dev/zero":
        # As root, to a device node of the test's own: a clock that wrongly wrote through the
        # link would replace that one, not the system's.
        target = "/dev/zero"
        if os.geteuid() == 0:
            target = os.path.join(os.path.dirname(os.path.dirname(path)), "zero-device")
            if not os.path.exists(target):
                os.mknod(target, 0o666 | stat.S_IFCHR, os.makedev(1, 5))
        os.symlink(target, path)
    else:
        with open(path, "wb") as f:
            f.write(b"[Check_alarm]\n15_=0\n")
            f.write(b";" * (BIG - f.tell()))


def fingerprint(path):
    """What must not change: the kind of file, where a link points, the inode, size and time."""
    st = os.lstat(path)
    target = os.stat(path) if stat.S_ISLNK(st.st_mode) else st
    return (stat.S_IFMT(st.st_mode), os.readlink(path) if stat.S_ISLNK(st.st_mode) else None,
            st.st_ino, st.st_size, st.st_mtime_ns, stat.S_IFMT(target.st_mode))


def error_texts(pid):
    """The texts of the clock's open error boxes, as a screen reader reads them."""
    texts = []
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != pid:
            continue
        for window in app:
            if window is None or window.name != "Тиктаковорчалька" or window.getRoleName() not in ("alert", "dialog"):
                continue
            for child in window:
                if child.getRoleName() == "label" and child.name:
                    texts.append(child.name)
    return texts


def answer_boxes(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != pid:
            continue
        for window in app:
            if window is None or window.name != "Тиктаковорчалька":
                continue
            for child in window:
                for grandchild in child:
                    if grandchild.getRoleName() == "push button" and grandchild.name == "OK":
                        grandchild.queryAction().doAction(0)


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def one(binary, name, kind):
    what = "%s as %s" % (name, kind)
    home = tempfile.mkdtemp()
    relative, message = FILES[name]
    path = os.path.join(home, relative)
    os.makedirs(os.path.join(home, "tiktak"), exist_ok=True)
    make(path, kind)
    before = fingerprint(path)
    env = dict(os.environ, XDG_CONFIG_HOME=home, XDG_STATE_HOME=os.path.join(home, "state"), TEMP=home,
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("QT_QPA_PLATFORM", None)
    process = subprocess.Popen([binary], env=env)
    try:
        window = find_window(process.pid, 10)
        check(window is not None, "%s: the window shows" % what)
        why = KINDS[kind] or LIMITS[name]
        expected = message.format(why=why, path=path)
        texts = []
        end = time.time() + 5
        while time.time() < end and not texts:
            texts = error_texts(process.pid)
            time.sleep(0.1)
        check(len(texts) == 1 and texts[0].startswith(expected),
              "%s: the error box says %r (%s)" % (what, expected, texts))
        answer_boxes(process.pid)
        if window is not None:
            # A move is a setting to write; the touch makes the file one to look at again.
            xdotool("windowmove", "--sync", window, "40", "50")
        if kind != "a link to /dev/zero" and name != "reminders":
            os.utime(path, follow_symlinks=False)
            before = fingerprint(path)  # as the touch left it
        time.sleep(2.5)
        peak = peak_kb(process.pid)
        check(0 < peak < MAX_PEAK_KB, "%s: the peak resident size stays small (%d kB)" % (what, peak))
        check(not error_texts(process.pid), "%s: no error box more, after a move and the file touched" % what)
        process.send_signal(signal.SIGTERM)
        started = time.time()
        try:
            code = process.wait(2)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, "%s: SIGTERM ends the clock within 2 s with status 0 (%s, %.2f s)"
              % (what, code, time.time() - started))
        if name == "reminders":
            aside = [f for f in os.listdir(os.path.dirname(path)) if f.startswith("reminders.unreadable-")]
            check(len(aside) == 1 and fingerprint(os.path.join(os.path.dirname(path), aside[0])) == before,
                  "%s: set aside as it was (%s)" % (what, aside))
            with open(path, "rb") as f:
                check(f.read().startswith(b"# tiktak") and os.path.isfile(path) and not os.path.islink(path),
                      "%s: a good state file in its place" % what)
        else:
            after = fingerprint(path) if os.path.lexists(path) else None
            check(after == before, "%s: the file is untouched (%s, %s)" % (what, before, after))
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        shutil.rmtree(home, ignore_errors=True)


def hand_edited_settings(binary):
    """lum_Clock.INI edited by hand while the clock runs, then the window moved: the clock writes
    its new place and nothing else over the edit, whose new sections stay. A place on a monitor
    that is not there (1500 on a 1024-pixel screen) is left in the file until the window moves."""
    home = tempfile.mkdtemp()
    path = os.path.join(home, "tiktak", "lum_Clock.INI")
    os.makedirs(os.path.dirname(path))
    with open(path, "w") as f:
        f.write("[Posit_Form]\nleft=1500\nTop=100\n[Check_alarm]\n1_=1\n15_=1\n30_=1\n"
                "[Check_digital]\nanalog=0\ndigital=1\n")
    env = dict(os.environ, XDG_CONFIG_HOME=home, XDG_STATE_HOME=os.path.join(home, "state"), TEMP=home)
    env.pop("QT_QPA_PLATFORM", None)
    process = subprocess.Popen([binary], env=env)
    try:
        window = find_window(process.pid, 10)
        check(window is not None, "hand edit: the window shows")
        time.sleep(2)
        with open(path) as f:
            text = f.read()
        check("left=1500\n" in text, "hand edit: the place off every screen is still in the file: %r" % text)
        edited = text.replace("15_=1", "15_=0") + "[Snooze]\nMinutes=30\n[Quiet]\nOn=1\nFrom=22:00\nTo=06:30\n"
        with open(path, "w") as f:
            f.write(edited)
        if window is not None:
            xdotool("windowmove", "--sync", window, "40", "50")
        time.sleep(2.5)
        with open(path) as f:
            after = f.read()
        check("left=40\nTop=50\n" in after and after.replace("left=40\nTop=50", "left=1500\nTop=100") == edited,
              "hand edit: the move writes the place and nothing else over the edit: %r" % after)
        process.send_signal(signal.SIGTERM)
        check(process.wait(5) == 0, "hand edit: SIGTERM ends the clock")
        with open(path) as f:
            check(f.read() == after, "hand edit: the exit leaves it so")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        shutil.rmtree(home, ignore_errors=True)


def main():
    binary = os.path.abspath(sys.argv[1])
    xvfb, wm = start_display()
    a11y = start_accessibility_bus()
    try:
        for name in FILES:
            for kind in KINDS:
                one(binary, name, kind)
        hand_edited_settings(binary)
    finally:
        stop_accessibility_bus(a11y)
        end_processes(wm, xvfb)


if __name__ == "__main__":
    main()
    sys.exit(summary())
