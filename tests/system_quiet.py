#!/usr/bin/python3
"""Do-not-disturb with the real program on a real X server (Xvfb + openbox), the private session
bus and the null sink of with-pulse.sh. The clock's wall time is set just before a quarter hour
with libfaketime, and what it plays is recorded:

1. a notification server of the test's own says Inhibited: the quarter hour is not heard, the
   time asked for over the bus and a due reminder are; switched off while the clock runs, the next
   quarter is heard; switched on again, the next is not;
2. a notification server that is stopped (SIGSTOP) when the clock starts: the clock maps at once
   and the quarter is heard;
3. GNOME's show-banners in GSettings' keyfile backend, switched with `gsettings set` while the
   clock runs.

    tests/with-pulse.sh /usr/bin/python3 tests/system_quiet.py BUILD_DIR/tiktak
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from system_late import Clock, at
from system_session import Recording, gdbus
from xdesktop import check, start_display, summary

# A notification server of the test's own: Inhibited as given on its command line, "on" or "off"
# on its standard input switches it and tells the bus, as KDE Plasma's does.
SERVER = r'''
import sys
from gi.repository import Gio, GLib
XML = """<node><interface name="org.freedesktop.Notifications">
<property name="Inhibited" type="b" access="read"/></interface></node>"""
state = {"on": sys.argv[1] == "on", "bus": None}
def get_property(bus, sender, path, interface, name):
    return GLib.Variant("b", state["on"])
def acquired(bus, name):
    state["bus"] = bus
    bus.register_object("/org/freedesktop/Notifications", Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0],
                        None, get_property, None)
def owned(bus, name):
    print("owned", flush=True)
def command(channel, condition):
    line = sys.stdin.readline().strip()
    if not line:
        loop.quit()
        return False
    state["on"] = line == "on"
    state["bus"].emit_signal(None, "/org/freedesktop/Notifications", "org.freedesktop.DBus.Properties",
                             "PropertiesChanged", GLib.Variant("(sa{sv}as)", ("org.freedesktop.Notifications",
                             {"Inhibited": GLib.Variant("b", state["on"])}, [])))
    state["bus"].flush_sync(None)
    print("switched", flush=True)
    return True
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                 acquired, owned, None)
GLib.io_add_watch(sys.stdin, GLib.IO_IN, command)
loop = GLib.MainLoop()
loop.run()
'''


class NotificationServer:
    def __init__(self, inhibited):
        self.process = subprocess.Popen([sys.executable, "-c", SERVER, "on" if inhibited else "off"],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert self.process.stdout.readline().strip() == "owned"

    def switch(self, inhibited):
        self.process.stdin.write("on\n" if inhibited else "off\n")
        self.process.stdin.flush()
        assert self.process.stdout.readline().strip() == "switched"
        time.sleep(0.3)  # delivered to the clock

    def end(self):
        self.process.send_signal(signal.SIGCONT)
        self.process.kill()
        self.process.wait()


def quarter(clock, hour, minute):
    """Seconds of sound the clock plays from 8 s before hour:minute until 9 s after it."""
    clock.set_time(at(0, hour, minute) - 8)
    with Recording() as r:
        time.sleep(17)
    return r.loud


def asked(clock):
    """Seconds of sound while the clock says the time asked for over the bus."""
    with Recording() as r:
        code, out, _ = gdbus("ActivateAction", "say-time", "[]", "{}")
        time.sleep(4)
    return r.loud if code == 0 else -1


def with_notification_server(binary, folder):
    server = NotificationServer(inhibited=True)
    with open(os.path.join(folder, "tiktak", "Alarms.ini"), "w") as f:
        f.write("[Global Options]\nAlarmCount=1\n"
                "[Alarm1]\nMessage=Чай\nTime=12:50\nPlaySound=1\nRecurring=0\n")
    clock = Clock(binary, folder)
    try:
        check(clock.start(at(0, 11, 50)), "the clock maps with the notification server inhibited")
        time.sleep(1)  # up: the desktop is read
        check(quarter(clock, 12, 0) == 0, "inhibited: the 12:00 announcement is not heard")
        check(asked(clock) > 0.5, "inhibited: the time asked for over the bus is heard")
        clock.set_time(at(0, 12, 50) - 5)
        with Recording() as r:
            time.sleep(10)
        check(r.loud > 0.1, "inhibited: the 12:50 reminder's sound is heard")
        subprocess.run(["xdotool", "key", "Return"], check=False)  # answered
        server.switch(False)
        check(quarter(clock, 13, 0) > 0.5, "switched off while running: the 13:00 announcement is heard")
        server.switch(True)
        check(quarter(clock, 13, 15) == 0, "switched on while running: the 13:15 announcement is not heard")
        clock.stop()

        # A server that does not answer: the clock does not wait for it.
        os.kill(server.process.pid, signal.SIGSTOP)
        started = time.time()
        check(clock.start(at(0, 14, 0)), "the clock starts beside a stopped notification server")
        check(time.time() - started < 5, "and maps at once (%.1f s)" % (time.time() - started))
        time.sleep(1)
        check(quarter(clock, 14, 15) > 0.5, "stopped server: the 14:15 announcement is heard")
    finally:
        clock.stop()
        server.end()


def with_gnome(binary, folder):
    os.environ["GSETTINGS_BACKEND"] = "keyfile"
    os.environ["XDG_CONFIG_HOME"] = folder  # the clock's own, where `gsettings set` writes too

    def banners(shown):
        subprocess.run(["gsettings", "set", "org.gnome.desktop.notifications", "show-banners",
                        "true" if shown else "false"], check=True)
        time.sleep(0.5)

    banners(False)
    clock = Clock(binary, folder)
    try:
        check(clock.start(at(0, 15, 50)), "the clock maps with GNOME's banners hidden")
        time.sleep(1)
        check(quarter(clock, 16, 0) == 0, "banners hidden: the 16:00 announcement is not heard")
        banners(True)
        check(quarter(clock, 16, 15) > 0.5, "banners shown while running: the 16:15 announcement is heard")
        banners(False)
        check(quarter(clock, 16, 30) == 0, "banners hidden while running: the 16:30 announcement is not heard")
    finally:
        clock.stop()


def main():
    binary = os.path.abspath(sys.argv[1])
    xvfb, wm = start_display()
    folders = []
    try:
        for case in (with_notification_server, with_gnome):
            folder = tempfile.mkdtemp()
            folders.append(folder)
            os.makedirs(os.path.join(folder, "tiktak"))
            case(binary, folder)
    finally:
        wm.kill()
        xvfb.kill()
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
    sys.exit(summary())
