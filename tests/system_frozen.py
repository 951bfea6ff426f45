#!/usr/bin/python3
"""A sound server that stops answering (SIGSTOP) while the real clock runs under Xvfb and openbox:

1. frozen before the clock starts, and SIGTERM while the voice is still waiting for it;
2. frozen before the clock starts, with a reminder due that sounds;
3. frozen in the middle of a spoken time;
4. frozen while a reminder sounds, and a second reminder falling due then;
5. frozen right before SIGTERM, and right before a click on the close button.

Each time the clock goes on showing the time (its face still changes every second) and any
reminder box, and ends within 2 s of SIGTERM or the click, with exit status 0, the moved window
position saved, the alarm file whole and the voice file gone. The server is let go afterwards.
All of it once more with two busy processes taking both processors.

    tests/with-pulse.sh /usr/bin/python3 tests/system_frozen.py BUILD_DIR/tiktak
"""
import configparser
import contextlib
import glob
import os
import signal
import subprocess
import sys
import time

from system_alarms import geometry, wait_for_window
from system_faults import Clock
from xdesktop import check, click, end_processes, exit_code, start_display, summary, xdotool

# The longest an exit may take after SIGTERM or the close button, frozen server or not.
EXIT_LIMIT = 2.0
SERVER = int(os.environ["TIKTAK_PULSE_PID"])
QUIET = "[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Tea\nTime=07:05\nPlaySound=0\n"


def freeze():
    os.kill(SERVER, signal.SIGSTOP)


def thaw():
    os.kill(SERVER, signal.SIGCONT)


def server_answers():
    return subprocess.run(["pactl", "info"], capture_output=True, timeout=10).returncode == 0


def due_minute():
    """This minute as "HH:MM", once at least ten seconds of it are left (else the next one)."""
    if time.localtime().tm_sec > 48:
        time.sleep(61 - time.localtime().tm_sec)
    return time.strftime("%H:%M")


def alarm_file(*due):
    """An alarm file with a sounding alarm for each (message, "HH:MM") given, and one not due."""
    text = "[Global Options]\nAlarmCount=%d\n" % (len(due) + 1)
    text += "[Alarm1]\nMessage=Tea\nTime=07:05\nPlaySound=0\n"
    for k, (message, minute) in enumerate(due, 2):
        text += "[Alarm%d]\nMessage=%s\nTime=%s\nPlaySound=1\n" % (k, message, minute)
    return text


def face(clock):
    return subprocess.run(["import", "-window", clock.window, "rgb:-"], capture_output=True).stdout


def repaints(clock, within=3.0):
    """Whether the clock's face changes (its seconds move on) within the time."""
    first = face(clock)
    end = time.time() + within
    while time.time() < end:
        time.sleep(0.2)
        if face(clock) not in (first, b""):
            return bool(first)
    return False


def boxes():
    return xdotool("search", "--onlyvisible", "--name", "^Warning$").split()


def wait_voice(clock):
    """Waits for the voice file; whether it came."""
    end = time.time() + 5
    while time.time() < end:
        if glob.glob(os.path.join(clock.temp, "aaa-*.wav")):
            return True
        time.sleep(0.05)
    return False


def end_and_check(clock, what, alarms, by_close=False):
    """Ends the clock with SIGTERM or its close button and checks how it ended; the time taken."""
    sent = time.time()
    if by_close:
        x, y = geometry(clock.window)
        click(x + 159, y + 3)  # the close button, 28 x 15 at 157,0, where the outline keeps it
    else:
        clock.process.send_signal(signal.SIGTERM)
    code = exit_code(clock.process, 10)
    took = time.time() - sent
    check(code == 0 and took < EXIT_LIMIT, "%s: exit status %s after %.2f s" % (what, code, took))
    settings = configparser.ConfigParser(interpolation=None)
    settings.read(os.path.join(clock.config, "lum_Clock.INI"))
    position = (settings.get("Posit_Form", "left", fallback=None), settings.get("Posit_Form", "Top", fallback=None))
    check(position == ("100", "150"), "%s: the moved position is saved %s" % (what, position))
    check(open(clock.alarms_path()).read() == alarms, "%s: the alarm file is whole" % what)
    left = os.listdir(clock.temp)
    check(not left, "%s: the voice file is gone (%s)" % (what, left))
    return took


@contextlib.contextmanager
def running(binary, alarms, what, frozen_first=False):
    """The clock started with the alarm file, its window moved to 100,150; the sound server frozen
    before the start if asked. Afterwards the server is let go and the clock stopped."""
    if frozen_first:
        freeze()
    clock = None
    try:
        clock = Clock(binary, alarms)
        check(clock.window is not None, "%s: the clock maps" % what)
        # On a busy machine the window manager may still be placing the new window: move it until
        # it stays.
        for _ in range(20):
            if not clock.window or geometry(clock.window) == (100, 150):
                break
            xdotool("windowmove", "--sync", clock.window, "100", "150")
            time.sleep(0.1)
        yield clock
    finally:
        thaw()
        if clock:
            clock.stop()


def frozen_at_start(binary, load):
    what = "frozen at start" + load
    with running(binary, QUIET, what, frozen_first=True) as clock:
        # The voice file is written right before the voice connects to the server, which it then
        # waits for 2.5 s: it is waiting now.
        check(wait_voice(clock), "%s: the voice file is written" % what)
        return end_and_check(clock, what, QUIET)


def frozen_at_start_reminder(binary, load):
    what = "frozen at start, a sounding reminder" + load
    alarms = alarm_file(("Now", due_minute()))
    with running(binary, alarms, what, frozen_first=True) as clock:
        check(wait_for_window("^Warning$", 8)[0] is not None, "%s: the reminder box opens" % what)
        check(repaints(clock), "%s: the clock goes on showing the time" % what)
        return end_and_check(clock, what, alarms)


def frozen_mid_speech(binary, load):
    what = "frozen mid-speech" + load
    with running(binary, QUIET, what) as clock:
        check(wait_voice(clock), "%s: the voice is prepared" % what)
        call = subprocess.Popen(["gdbus", "call", "--session", "--dest", "io.github.tiktak_clock.tiktak",
                                 "--object-path", "/io/github/tiktak_clock/tiktak", "--method",
                                 "org.freedesktop.Application.ActivateAction", "say-time", "[<'17:48'>]", "{}"],
                                stdout=subprocess.DEVNULL)
        time.sleep(0.6)  # the hours are being spoken
        freeze()
        check(repaints(clock), "%s: the clock goes on showing the time" % what)
        time.sleep(2)  # the minutes' turn, with the server still frozen
        check(repaints(clock), "%s: and after the speech" % what)
        took = end_and_check(clock, what, QUIET)
        call.wait(5)
        return took


def frozen_mid_reminder(binary, load):
    what = "frozen while a reminder sounds" + load
    first = ("First", due_minute())
    alarms = alarm_file(first)
    with running(binary, alarms, what) as clock:
        check(wait_for_window("^Warning$", 8)[0] is not None, "%s: the first reminder box opens" % what)
        time.sleep(0.3)  # the theme's sound is playing
        freeze()
        # Another writer adds an alarm due now: it reminds while the server is frozen. The first
        # keeps its minute, which may be over by now (a busy machine), so that it is not due again.
        alarms = alarm_file(first, ("Second", due_minute()))
        with open(clock.alarms_path() + ".new", "w") as f:
            f.write(alarms)
        os.rename(clock.alarms_path() + ".new", clock.alarms_path())
        end = time.time() + 8
        while len(boxes()) < 2 and time.time() < end:
            time.sleep(0.05)
        check(len(boxes()) == 2, "%s: the second reminder box opens (%d boxes)" % (what, len(boxes())))
        check(repaints(clock), "%s: the clock goes on showing the time" % what)
        return end_and_check(clock, what, alarms)


def frozen_before_end(binary, load, by_close):
    what = "frozen right before %s%s" % ("the close button" if by_close else "SIGTERM", load)
    with running(binary, QUIET, what) as clock:
        check(wait_voice(clock), "%s: the voice is prepared" % what)
        freeze()
        return end_and_check(clock, what, QUIET, by_close)


def all_cases(binary, load=""):
    took = [frozen_at_start(binary, load), frozen_at_start_reminder(binary, load), frozen_mid_speech(binary, load),
            frozen_mid_reminder(binary, load), frozen_before_end(binary, load, False),
            frozen_before_end(binary, load, True)]
    check(server_answers(), "the sound server answers again afterwards%s" % load)
    print("exit times%s: %s s" % (load, ", ".join("%.2f" % t for t in took)))


def main():
    binary = os.path.abspath(sys.argv[1])
    xvfb, wm = start_display()
    busy = []
    try:
        all_cases(binary)
        busy = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(2)]
        all_cases(binary, " (two busy processes)")
    finally:
        end_processes(*busy)
        thaw()
        end_processes(wm, xvfb)


if __name__ == "__main__":
    main()
    sys.exit(summary())
