#!/usr/bin/python3
"""The desktop's time zone changed under the running program (the real one, on Xvfb + openbox, its
wall time moved with libfaketime, its boxes read over AT-SPI): with no TZ set it reads
/etc/localtime, here a copy of Yekaterinburg's zone bind-mounted over it in a mount namespace of
its own, which the test then overwrites with London's, as a change of the system's zone does. The
alarm at 07:30 reminds at 07:30 Yekaterinburg time, and again at 07:30 London time, in its minute.
Needs the right to make a mount namespace (unshare -m); skipped without it.

    tests/with-pulse.sh /usr/bin/python3 tests/system_zone.py BUILD_DIR/tiktak
"""
import calendar
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from system_late import Clock, answer_all, box_windows, boxes, wait_for_boxes
from xdesktop import check, start_accessibility_bus, start_display, stop_accessibility_bus, summary

ZONES = "/usr/share/zoneinfo/"


def utc(hour, minute, second=0):
    return calendar.timegm((2026, 12, 14, hour, minute, second, 0, 0, 0))


def main():
    binary = os.path.abspath(sys.argv[1])
    if subprocess.run(["unshare", "-m", "true"], stderr=subprocess.DEVNULL).returncode != 0:
        print("skipped: no mount namespace here")
        return 77
    xvfb, wm = start_display()
    a11y = start_accessibility_bus()
    folder = tempfile.mkdtemp()
    os.makedirs(os.path.join(folder, "tiktak"))
    with open(os.path.join(folder, "tiktak", "Alarms.ini"), "w") as f:
        f.write("[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Подъём\nTime=07:30\nPlaySound=0\nRecurring=0\n")
    zone = os.path.join(folder, "localtime")
    shutil.copyfile(ZONES + "Asia/Yekaterinburg", zone)
    # The clock in a mount namespace where the zone file is /etc/localtime, and no TZ: the same
    # process (unshare and sh exec), so its process id is the clock's.
    wrapper = os.path.join(folder, "tiktak-in-zone")
    with open(wrapper, "w") as f:
        f.write('#!/bin/sh\nunset TZ\nexec unshare -m sh -c \'mount --bind "$0" /etc/localtime && exec "$1"\' %s %s\n'
                % (zone, binary))
    os.chmod(wrapper, 0o755)
    clock = Clock(wrapper, folder)
    try:
        check(clock.start(utc(2, 29, 56)), "the clock maps at 07:29:56 in Yekaterinburg")
        check(wait_for_boxes(1, 8) is not None and [t for t, _ in boxes(clock.process.pid)] == ["07:30Подъём"],
              "the alarm reminds at 07:30 there")
        answer_all(clock.process.pid)
        time.sleep(3)
        # The system's zone set to London: the file overwritten in place (the bind mount holds its
        # inode).
        with open(ZONES + "Europe/London", "rb") as src, open(zone, "wb") as dst:
            dst.write(src.read())
        time.sleep(4)
        clock.set_time(utc(7, 29, 56))
        time.sleep(1)
        check(not box_windows(), "nothing late after the change")
        check(wait_for_boxes(1, 6) is not None, "at 07:30 in London a box comes")
        shown = [t for t, _ in boxes(clock.process.pid)]
        check(shown == ["07:30Подъём"], "the alarm in its minute again, not late: %r" % shown)
    finally:
        clock.stop(signal.SIGKILL)
        stop_accessibility_bus(a11y)
        wm.kill()
        xvfb.kill()
    return summary()


if __name__ == "__main__":
    sys.exit(main())
