"""Pictures of every window of the real program at a fixed time with fixed data, under Xvfb and
openbox: the picture test compares them with the references in tests/data/pictures, and
tools/screenshots.py makes those references and the README's screenshots with the same code."""
import os
import subprocess
import tempfile
import time
import urllib.parse

from xdesktop import FAKETIME_LIBRARY, end_processes, find_window, start_display, xdotool, xprop

# Ten past ten, as watchmakers show their dials; the time stands still while the pictures are taken.
FROZEN_AT = "2026-12-13 10:08:37"

ALARMS = """[Global Options]
AlarmCount=3
[Alarm1]
Message=Позвонить маме
Time=19:30
PlaySound=1
Recurring=0
[Alarm2]
Message=Вынести мусор
Time=08:15
PlaySound=0
Recurring=2
[Alarm3]
Message=Зубной врач
Time=10:40
PlaySound=1
Recurring=8
Date=21.12.2026
"""

# Every picture, by name.
NAMES = ["digital", "analog", "menu", "reminder", "alarms", "editor", "weekdays", "options", "about"]


def _state_with_reminder_due(path):
    """A state file whose reminder, put off ten minutes before, is due as the pictures are taken."""
    frozen = time.mktime(time.strptime(FROZEN_AT, "%Y-%m-%d %H:%M:%S"))
    moment = lambda t: time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime(t))
    quote = lambda text: urllib.parse.quote(text, safe="")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("HandledUpTo=%s\nSnoozed=%s %s 0 %s %s\n"
                % (moment(frozen - 600), moment(frozen - 5), moment(frozen - 605),
                   quote("0 1170  1 Позвонить маме"), quote("19:30Позвонить маме")))


def _shoot(path, x, y, w, h):
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", path],
                   check=True)


def _wait_for_window(name, timeout=5):
    end = time.time() + timeout
    while time.time() < end:
        found = xdotool("search", "--onlyvisible", "--name", name).split()
        if found:
            return found[0]
        time.sleep(0.05)
    raise RuntimeError("no window named %s" % name)


def _geometry(window):
    """Where the window's own area is on the screen (inside any frame), and its size."""
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    values = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def _shoot_window(window, path, framed):
    time.sleep(0.7)  # mapped, then framed and painted
    x, y, w, h = _geometry(window)
    left = right = top = bottom = 0
    if framed:
        extents = xprop("-id", window, "_NET_FRAME_EXTENTS").split("=")[-1]
        if "," in extents:
            left, right, top, bottom = (int(v) for v in extents.split(","))
    _shoot(path, x - left, y - top, w + left + right, h + top + bottom)


def _close(window):
    """Closes the window as its frame's close button does (openbox: Alt+F4)."""
    xdotool("windowactivate", "--sync", window, "key", "alt+F4")
    time.sleep(0.3)


def _wait_painted(window, timeout=10):
    """Until the window's area shows more than the one colour of the desktop behind it. Under the
    frozen clock the clock's first paint came up to 2.2 s after its window mapped in the sanitizer
    build, 0.9 s in the release build (0.1 s with the real clock): the first text drawn, with the
    font configuration read only then."""
    x, y, w, h = _geometry(window)
    end = time.time() + timeout
    while time.time() < end:
        colours = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                                  "-format", "%k", "info:"], capture_output=True, text=True).stdout.strip()
        if colours not in ("", "1"):
            return
        time.sleep(0.05)
    raise RuntimeError("the clock was not painted in %d s" % timeout)


def _start(binary, env, config, settings):
    with open(os.path.join(config, "tiktak", "lum_Clock.INI"), "w") as f:
        f.write(settings)
    clock = subprocess.Popen([binary], env=env)
    window = find_window(clock.pid, 10)
    if window is None:
        raise RuntimeError("the clock did not show")
    _wait_painted(window)
    time.sleep(1)
    return clock


def _stop(clock):
    clock.kill()
    clock.wait()


def take(binary, out, framed):
    """Takes every picture in NAMES into the folder out, as NAME.png."""
    os.makedirs(out, exist_ok=True)
    if "ru_ru.utf8" not in subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower().split():
        raise RuntimeError("the locale ru_RU.UTF-8 is not generated here: tools/deps.sh makes it")
    xvfb, wm = start_display()
    config = tempfile.mkdtemp()
    # libfaketime is preloaded before a sanitizer build's runtime, which must be told to allow it.
    env = dict(os.environ, XDG_CONFIG_HOME=config, XDG_STATE_HOME=os.path.join(config, "state"), LD_PRELOAD=FAKETIME_LIBRARY, FAKETIME=FROZEN_AT,
               FAKETIME_DONT_FAKE_MONOTONIC="1",
               ASAN_OPTIONS="verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", ""))
    env.pop("QT_QPA_PLATFORM", None)
    # In a Russian locale, as its users run it: the calendar's weekday names come from the locale
    # (tools/deps.sh generates it).
    for name in [k for k in env if k.startswith("LC_")] + ["LANGUAGE"]:
        env.pop(name, None)
    env["LANG"] = "ru_RU.UTF-8"
    subprocess.run(["xsetroot", "-solid", "#5a7da8"], check=False)
    os.makedirs(os.path.join(config, "tiktak"))
    with open(os.path.join(config, "tiktak", "Alarms.ini"), "w") as f:
        f.write(ALARMS)
    clock = None
    try:
        # The faces on the desktop's background, the window's shape included.
        for face, switches in (("digital", "digital=1\nanalog=0"), ("analog", "digital=0\nanalog=1")):
            clock = _start(binary, env, config, "[Posit_Form]\nleft=420\nTop=320\n[Check_digital]\n%s\n" % switches)
            _shoot(os.path.join(out, face + ".png"), 410, 310, 207, 152)
            if face == "digital":
                xdotool("mousemove", "440", "335", "click", "3")
                time.sleep(0.5)
                _shoot(os.path.join(out, "menu.png"), 400, 300, 300, 300)
                xdotool("key", "Escape")
            _stop(clock)
        # The other windows open in the middle of the screen: the clock, always on top, sits aside
        # in the corner, and each window is closed before the next opens. The first is a reminder
        # put off before, which comes at the first alarm check.
        _state_with_reminder_due(os.path.join(config, "state", "tiktak", "reminders"))
        clock = _start(binary, env, config, "[Posit_Form]\nleft=820\nTop=20\n[Check_digital]\ndigital=1\nanalog=0\n")
        reminder = _wait_for_window("^Warning$")
        _shoot_window(reminder, os.path.join(out, "reminder.png"), framed)
        _close(reminder)
        xdotool("mousemove", str(820 + 130), str(20 + 6), "click", "1")  # the alarms button
        alarms = _wait_for_window("Будильники$")
        _shoot_window(alarms, os.path.join(out, "alarms.png"), framed)
        x, y = _geometry(alarms)[:2]
        xdotool("mousemove", str(x + 150), str(y + 24), "click", "1")  # the second alarm
        xdotool("mousemove", str(x + 48 + 32), str(y + 169 + 11), "click", "1")  # "изменить"
        editor = _wait_for_window("Добавить/Изменить$")
        _shoot_window(editor, os.path.join(out, "editor.png"), framed)
        # Its weekday list open, on the repeat rules it offers: the list hangs below the box.
        ex, ey, ew, eh = _geometry(editor)
        group_top = eh - 22 - 1 - 145
        xdotool("mousemove", str(ex + 1 + 88 + 45), str(ey + group_top + 22 + 10), "click", "1")
        time.sleep(0.5)
        _shoot(os.path.join(out, "weekdays.png"), ex, ey + group_top, ew, 145 + 60)
        xdotool("key", "Escape")
        time.sleep(0.2)
        _close(editor)
        _close(alarms)
        xdotool("mousemove", str(820 + 75 + 20), str(20 + 6), "click", "1")  # the settings button
        options = _wait_for_window("Настройки$")
        _shoot_window(options, os.path.join(out, "options.png"), framed)
        _close(options)
        xdotool("mousemove", str(820 + 140 + 8), str(20 + 6), "click", "1")  # the "?" button
        about = _wait_for_window("О программе$")
        _shoot_window(about, os.path.join(out, "about.png"), False)  # oval, without a frame
    finally:
        end_processes(clock, wm, xvfb)
