#!/usr/bin/python3
"""Do-not-disturb and the quiet hours with the real program on a real X server (Xvfb + openbox),
the private session bus and the null sink of with-pulse.sh. The clock's wall time is set with
libfaketime, and what it plays is recorded:

1. a notification server of the test's own says Inhibited when the clock starts: the 12:00
   announcement is not heard, the time asked for over the bus and a due reminder are; switched
   off, the 13:00 announcement is heard; switched on again, 13:15 is not; outside GNOME the clock
   has not loaded libgio;
2. the same server stopped (SIGSTOP) when the clock starts, with the quiet hours 23:00 to 07:00
   on in lum_Clock.INI: the clock maps at once, 23:15 is not heard and 07:15 is;
3. GNOME's show-banners in GSettings' keyfile backend, in a GNOME session: hidden when the clock
   starts, 16:00 is not heard; shown with `gsettings set` while it runs, 16:15 is; hidden again,
   16:30 is not.

Each clock starts five seconds before a mark, so that its scheduler's first tick, ten seconds
after it was made, falls in the mark's minute with nothing said before: a mark not heard is known
to be kept quiet, not passed over for having been said. A sound to be heard is listened for only
until it is, and then until it ends, so that the next check starts in silence.

    tests/with-pulse.sh /usr/bin/python3 tests/system_quiet.py BUILD_DIR/tiktak
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import numpy as np

from system_late import Clock, at, box_windows, wait_for_boxes
from system_session import Recording, gdbus
from xdesktop import check, start_display, summary, xdotool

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


TICK = 10  # the scheduler's period, in seconds


class Start:
    """The clock started with its wall time five seconds before `mark`. Its scheduler ticks first
    ten whole seconds of the clock after it was made, between the launch and the map (a second
    later at most on a busy machine): in the mark's minute, with nothing said before."""

    def __init__(self, clock, mark):
        launched = time.time()
        self.mapped = clock.start(mark - 5)
        self.at = time.time()
        self.took = self.at - launched
        self.first_tick_by = self.at + TICK + 1


def loud_samples(recording):
    """The numbers of the loud samples recorded so far, as Recording counts them, and the count of
    all samples."""
    samples = np.fromfile(recording.file.name, dtype="<i2").astype(np.int32)
    return np.nonzero(np.abs(samples) > 1000)[0], len(samples)


def until_loud(recording, seconds, until):
    """Whether that many seconds of sound were recorded by the time `until`, waiting only as long
    as needed."""
    while time.time() < until and len(loud_samples(recording)[0]) / 22050 < seconds:
        time.sleep(0.1)
    return len(loud_samples(recording)[0]) / 22050 >= seconds


def until_silent(recording, pause=0.5, at_most=8):
    """Waits until the sound has ended, a pause long, so that what is listened for next does not
    hear its end."""
    end = time.time() + at_most
    while time.time() < end:
        loud, count = loud_samples(recording)
        if len(loud) == 0 or (count - loud[-1]) / 22050 >= pause:
            return
        time.sleep(0.1)


def listen(until, enough=None):
    """Seconds of sound played from now until the time `until`; or, given `enough`, until that
    much has been heard and then until the sound ends."""
    with Recording() as r:
        if enough is None:
            time.sleep(max(0, until - time.time()))
        elif until_loud(r, enough, until):
            until_silent(r)
    return r.loud


def heard_within(seconds):
    """Seconds of speech from now, listened to until half a second of it or for `seconds`."""
    return listen(time.time() + seconds, enough=0.5)


def asked():
    """Seconds of sound while the clock says the time asked for over the bus."""
    with Recording() as r:
        code, out, _ = gdbus("ActivateAction", "say-time", "[]", "{}")
        if until_loud(r, 0.5, time.time() + 4):
            until_silent(r)
    return r.loud if code == 0 else -1


def reminded():
    """Seconds of the reminder's sound until its box is answered, and whether it was."""
    with Recording() as r:
        rang = until_loud(r, 0.1, time.time() + 8)
        if wait_for_boxes(1, 5):
            for box in box_windows():
                xdotool("windowactivate", "--sync", box, "key", "Return")
        end = time.time() + 3
        while box_windows() and time.time() < end:
            time.sleep(0.05)
        answered = not box_windows()
        if rang:
            until_silent(r)
    return r.loud, answered


def quiet_mark(clock, mark):
    """Whether nothing is heard around a mark after a mark was said (and has ended): the clock is
    set 15 s before it, so that a tick in the minute before clears the latch of the mark said last
    (the ticks come ten seconds apart), and one or two fall in the mark's minute within the 30 s
    listened."""
    clock.set_time(mark - 15)
    return listen(time.time() + 30) == 0


def gio_loaded(pid):
    with open("/proc/%d/maps" % pid) as f:
        return "libgio-2.0" in f.read()


QUIET = "[Quiet]\nOn=1\nFrom=23:00\nTo=07:00\n"


def with_notification_server(binary, folder):
    os.environ.pop("XDG_CURRENT_DESKTOP", None)  # not a GNOME session
    server = NotificationServer(inhibited=True)
    with open(os.path.join(folder, "tiktak", "Alarms.ini"), "w") as f:
        f.write("[Global Options]\nAlarmCount=1\n"
                "[Alarm1]\nMessage=Чай\nTime=12:50\nPlaySound=1\nRecurring=0\n")
    clock = Clock(binary, folder)
    try:
        start = Start(clock, at(0, 12, 0))
        check(start.mapped, "the clock maps beside the notification server")
        check(listen(start.first_tick_by + 1.5) == 0, "inhibited at start: the 12:00 announcement is not heard")
        check(not gio_loaded(clock.process.pid), "outside GNOME the clock has not loaded libgio")
        check(asked() > 0.5, "inhibited: the time asked for over the bus is heard")
        clock.set_time(at(0, 12, 50) - 1)
        sound, answered = reminded()
        check(sound > 0.1, "inhibited: the 12:50 reminder's sound is heard")
        check(answered, "and its box is answered")
        server.switch(False)
        clock.set_time(at(0, 13, 0) + 1)
        check(heard_within(TICK + 3) > 0.5, "switched off while running: the 13:00 announcement is heard")
        server.switch(True)
        check(quiet_mark(clock, at(0, 13, 15)), "switched on while running: the 13:15 announcement is not heard")
        clock.stop()

        # A server that does not answer: the clock does not wait for it. The quiet hours are on.
        os.kill(server.process.pid, signal.SIGSTOP)
        settings = os.path.join(folder, "tiktak", "lum_Clock.INI")
        with open(settings, "a") as f:
            f.write(QUIET)
        start = Start(clock, at(0, 23, 15))
        check(start.mapped, "the clock starts beside a stopped notification server")
        check(start.took < 5, "and maps at once (%.1f s)" % start.took)
        check(listen(start.first_tick_by + 1.5) == 0, "quiet from 23:00 to 07:00: the 23:15 announcement is not heard")
        clock.stop()
        start = Start(clock, at(1, 7, 15))
        check(listen(start.first_tick_by + 4, enough=0.5) > 0.5,
              "quiet hours over, the server stopped: the 07:15 announcement is heard")
        clock.stop()
        with open(settings) as f:
            check(QUIET in f.read(), "the quiet hours unchanged stay in lum_Clock.INI as they were")
    finally:
        clock.stop()
        server.end()


def with_gnome(binary, folder):
    os.environ["GSETTINGS_BACKEND"] = "keyfile"
    os.environ["XDG_CONFIG_HOME"] = folder  # the clock's own, where `gsettings set` writes too
    os.environ["XDG_CURRENT_DESKTOP"] = "GNOME"  # GNOME's setting is followed in its sessions only

    def banners(shown):
        subprocess.run(["gsettings", "set", "org.gnome.desktop.notifications", "show-banners",
                        "true" if shown else "false"], check=True)
        time.sleep(0.5)

    banners(False)
    clock = Clock(binary, folder)
    try:
        start = Start(clock, at(0, 16, 0))
        check(start.mapped, "the clock maps with GNOME's banners hidden")
        check(listen(start.first_tick_by + 1.5) == 0, "banners hidden: the 16:00 announcement is not heard")
        banners(True)
        clock.set_time(at(0, 16, 15) + 1)
        check(heard_within(TICK + 3) > 0.5, "banners shown while running: the 16:15 announcement is heard")
        banners(False)
        check(quiet_mark(clock, at(0, 16, 30)), "banners hidden while running: the 16:30 announcement is not heard")
    finally:
        clock.stop()
        os.environ.pop("XDG_CURRENT_DESKTOP", None)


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
