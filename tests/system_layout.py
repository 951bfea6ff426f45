#!/usr/bin/python3
"""The reminder box's snooze key by its place on the keyboard, in both layouts of a US and Russian
keyboard (`setxkbmap -layout us,ru`), with the real program on a real X server and window manager
(Xvfb + openbox): the keys are pressed as a user presses them, by their keycodes through XTEST,
with the layout group switched by XKB as the desktop's layout switch does. Alt and the key that is
О in the Russian layout and J in the US one puts the reminder off in either group; Alt and the key
of the Latin O (Щ in Russian) does nothing in either.

    tests/with-pulse.sh /usr/bin/python3 tests/system_layout.py BUILD_DIR/tiktak
"""
import ctypes
import ctypes.util
import os
import subprocess
import sys
import tempfile
import time

from system_late import Clock, at, box_windows, wait_for_boxes
from system_snooze import snoozed_lines
from xdesktop import check, end_processes, start_display, summary, xdotool

ALARMS = ("[Global Options]\nAlarmCount=4\n"
          "[Alarm1]\nMessage=Чай\nTime=07:05\nPlaySound=0\nRecurring=0\n"
          "[Alarm2]\nMessage=Обед\nTime=07:05\nPlaySound=0\nRecurring=0\n"
          "[Alarm3]\nMessage=Сон\nTime=07:05\nPlaySound=0\nRecurring=0\n"
          "[Alarm4]\nMessage=Душ\nTime=07:05\nPlaySound=0\nRecurring=0\n")
ALT, J, O = 64, 44, 32  # X keycodes of a PC keyboard: Alt_L, the J (О) key, the O (Щ) key


class XkbState(ctypes.Structure):
    _fields_ = [("group", ctypes.c_ubyte), ("locked_group", ctypes.c_ubyte), ("base_group", ctypes.c_ushort),
                ("latched_group", ctypes.c_ushort), ("mods", ctypes.c_ubyte), ("base_mods", ctypes.c_ubyte),
                ("latched_mods", ctypes.c_ubyte), ("locked_mods", ctypes.c_ubyte), ("compat_state", ctypes.c_ubyte),
                ("grab_mods", ctypes.c_ubyte), ("compat_grab_mods", ctypes.c_ubyte), ("lookup_mods", ctypes.c_ubyte),
                ("compat_lookup_mods", ctypes.c_ubyte), ("ptr_buttons", ctypes.c_ushort)]


class Keyboard:
    """The X server's keyboard: its layout group, and keys pressed by keycode."""
    UseCoreKbd = 0x100

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XkbLockGroup.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint]
        self.x11.XkbGetState.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(XkbState)]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(None)

    def set_group(self, group):
        self.x11.XkbLockGroup(self.dpy, self.UseCoreKbd, group)
        self.x11.XSync(self.dpy, 0)
        time.sleep(0.2)

    def group(self):
        state = XkbState()
        self.x11.XkbGetState(self.dpy, self.UseCoreKbd, ctypes.byref(state))
        return state.group

    def key(self, code, press):
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if press else 0, 0)
        self.x11.XSync(self.dpy, 0)

    def alt(self, code):
        self.key(ALT, True)
        time.sleep(0.1)
        self.key(code, True)
        self.key(code, False)
        time.sleep(0.1)
        self.key(ALT, False)

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def main():
    binary = os.path.abspath(sys.argv[1])
    xvfb, wm = start_display()
    subprocess.run(["setxkbmap", "-layout", "us,ru"], check=True)
    keyboard = Keyboard()
    folder = tempfile.mkdtemp()
    os.makedirs(os.path.join(folder, "tiktak"))
    with open(os.path.join(folder, "tiktak", "Alarms.ini"), "w") as f:
        f.write(ALARMS)
    state = os.path.join(folder, "state", "tiktak", "reminders")
    clock = Clock(binary, folder)
    try:
        check(clock.start(at(0, 7, 4, 57)), "the clock maps")
        check(wait_for_boxes(4, 10) is not None, "the four reminders are due: %d boxes" % len(box_windows()))
        time.sleep(0.5)
        # (group, keycode, what, puts off)
        cases = [(1, O, "Alt+Щ in the Russian layout", False), (0, O, "Alt+O in the US layout", False),
                 (0, J, "Alt+J in the US layout", True), (1, J, "Alt+О in the Russian layout", True)]
        for group, code, what, puts_off in cases:
            keyboard.set_group(group)
            check(keyboard.group() == group, "%s: the layout group is %d (%d)" % (what, group, keyboard.group()))
            box = box_windows()[0]
            xdotool("windowactivate", "--sync", box)
            time.sleep(0.3)
            before, put_off = len(box_windows()), len(snoozed_lines(state))
            keyboard.alt(code)
            end = time.time() + 5
            while time.time() < end and (len(box_windows()) == before) == puts_off:
                time.sleep(0.05)
            time.sleep(0.5)
            if puts_off:
                check(box not in box_windows() and len(snoozed_lines(state)) == put_off + 1,
                      "%s puts the reminder off and ends its box (%d put off)" % (what, len(snoozed_lines(state))))
            else:
                check(box in box_windows() and len(snoozed_lines(state)) == put_off,
                      "%s does nothing (%d boxes, %d put off)" % (what, len(box_windows()), len(snoozed_lines(state))))
        clock.stop()
    finally:
        clock.stop()
        keyboard.close()
        end_processes(wm, xvfb)


if __name__ == "__main__":
    main()
    sys.exit(summary())
