#!/usr/bin/python3
"""One clock per session and per settings folder, with the real program on a real X server (Xvfb +
openbox), the private session bus and sound server of with-pulse.sh:

1. a second start shows the minimised clock again and ends at once, with no window of its own;
   the clock's application interface says a given time, shows the alarm list and refuses bad
   calls without speaking; tiktak-say hands its speech to the clock; a clock killed with -9
   leaves neither name nor lock in the way;
   a start while the running clock ends (SIGTERM sent, idle or while it speaks, and the new one
   started up to 0.6 s later) leaves the new clock running, round after round;
2. a clock that has no voice refuses to say the time, and tiktak-say then speaks by itself, as it
   does with no clock at all;
3. the installed bus service starts the clock for each action of the menu entry;
4. with no session bus the lock file keeps a second clock off the same folder, and one that cannot
   be made does not keep the clock from starting.

    tests/with-pulse.sh /usr/bin/python3 tests/system_session.py BUILD_DIR/tiktak BUILD_DIR/tiktak-say data/
"""
import configparser
import os
import random
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time

import numpy as np

from system_alarms import wait_for_window
from xdesktop import check, end_processes, find_window, start_display, summary, xdotool, xprop

NAME = "io.github.tiktak_clock.tiktak"
PATH = "/io/github/tiktak_clock/tiktak"


def gdbus(method, *args, dest=NAME, path=PATH, interface="org.freedesktop.Application"):
    """A call on the session bus: (exit code, output, seconds until the answer)."""
    started = time.time()
    r = subprocess.run(["gdbus", "call", "--session", "--dest", dest, "--object-path", path,
                        "--method", interface + "." + method, *args], capture_output=True, text=True, timeout=30)
    return r.returncode, (r.stdout + r.stderr).strip(), time.time() - started


def owner_pid():
    code, out, _ = gdbus("GetConnectionUnixProcessID", NAME, dest="org.freedesktop.DBus", path="/org/freedesktop/DBus",
                         interface="org.freedesktop.DBus")
    return int(out.split()[1].rstrip(",)")) if code == 0 else None


class Recording:
    """What the test sound server plays while the block runs."""

    def __enter__(self):
        self.file = tempfile.NamedTemporaryFile(suffix=".raw")
        self.parec = subprocess.Popen(["parec", "-d", "out.monitor", "--raw", "--format=s16le", "--rate=22050",
                                       "--channels=1", "--latency-msec=5"], stdout=self.file)
        for _ in range(100):  # parec takes a moment before the first samples arrive
            if os.path.getsize(self.file.name):
                break
            time.sleep(0.05)
        return self

    def __exit__(self, *exc):
        self.parec.terminate()
        self.parec.wait()
        samples = np.fromfile(self.file.name, dtype="<i2").astype(np.int32)
        self.loud = np.count_nonzero(np.abs(samples) > 1000) / 22050  # seconds of speech
        self.file.close()


def start(binary, env):
    process = subprocess.Popen([binary], env=env)
    return process, find_window(process.pid, 20)


def give_way(binary, env):
    """Starts the program while another runs; gives its exit code, how long it took, its standard
    error and the windows of its own that were seen on the screen meanwhile."""
    started = time.time()
    process = subprocess.Popen([binary], env=env, stderr=subprocess.PIPE, text=True)
    seen = set()
    while process.poll() is None and time.time() - started < 10:
        seen.update(xdotool("search", "--onlyvisible", "--pid", str(process.pid)).split())
    took = time.time() - started
    if process.poll() is None:
        process.kill()
    return process.wait(), took, process.communicate()[1], seen


def viewable(w):
    out = subprocess.run(["xwininfo", "-id", w], capture_output=True, text=True).stdout
    return "Map State: IsViewable" in out


def wait_viewable(w, want, timeout):
    end = time.time() + timeout
    while time.time() < end and viewable(w) != want:
        time.sleep(0.02)
    return viewable(w) == want


def stop(process, sig=signal.SIGTERM):
    """Ends the process (not necessarily our child); its exit code when it is ours."""
    if process is None:
        return None
    pid = process if isinstance(process, int) else process.pid
    try:
        os.kill(pid, sig)
    except ProcessLookupError:
        pass
    if isinstance(process, int):
        end = time.time() + 5
        while os.path.exists("/proc/%d" % pid) and time.time() < end:
            time.sleep(0.05)
        return None
    try:
        return process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        return process.wait()


def lock_pid(config):
    try:
        return int(open(os.path.join(config, "tiktak", "tiktak.lock")).read())
    except (OSError, ValueError):
        return None


def one_per_session(binary, say, env, config):
    clock, w = start(binary, env)
    second = None
    try:
        check(w is not None, "the clock maps")
        if w is None:
            return
        lock = os.path.join(config, "tiktak", "tiktak.lock")
        modes = (stat.S_IMODE(os.stat(os.path.dirname(lock)).st_mode), stat.S_IMODE(os.stat(lock).st_mode))
        check(lock_pid(config) == clock.pid and modes == (0o700, 0o600),
              "the lock file holds the clock's process id, folder and file modes %s" % [oct(m) for m in modes])

        # A second start while the clock is minimised: the clock is shown again.
        xdotool("windowminimize", "--sync", w)
        check(wait_viewable(w, False, 2), "the clock is minimised")
        times = []
        for k in range(3):
            code, took, err, seen = give_way(binary, env)
            times.append(took)
            check(code == 0 and took < 1 and not err and not seen,
                  "start %d while the clock runs: exit code %s after %.3f s, no window of its own (%s), stderr %r"
                  % (k + 2, code, took, seen or "none", err))
            if k == 0:
                check(wait_viewable(w, True, 2), "the minimised clock is shown again")
        print("starts that gave way took %s s" % ["%.3f" % t for t in times])

        # The application interface.
        with Recording() as heard:
            code, out, took = gdbus("ActivateAction", "say-time", "[<'14:30'>]", "{}")
            time.sleep(5)
        check(code == 0 and took < 1, "say-time \"14:30\" is answered at once (%.3f s): %s" % (took, out))
        check(heard.loud > 1.0, "and is heard (%.2f s of speech)" % heard.loud)
        single = heard.loud
        # Asked for twice in a row: the second answered at once during the first speech, and
        # said after it.
        with Recording() as heard:
            answers = [gdbus("ActivateAction", "say-time", "[<'14:30'>]", "{}") for _ in range(2)]
            # A speech holds the clock's thread between its words; a second start still gives way.
            time.sleep(0.5)
            code, took, err, seen = give_way(binary, env)
            time.sleep(9)
        check(all(code == 0 and took < 1 for code, _, took in answers),
              "two say-time calls in a row are both answered at once: %s" % [(c, "%.3f" % t) for c, _, t in answers])
        check(code == 0 and took < 1 and not err and not seen,
              "a start during the speech gives way too: exit code %s after %.3f s, stderr %r" % (code, took, err))
        check(abs(heard.loud - 2 * single) < 0.25 * single, "and both are said (%.2f s of speech, one is %.2f s)"
              % (heard.loud, single))

        code, out, _ = gdbus("ActivateAction", "alarms", "[]", "{}")
        check(code == 0 and wait_for_window("Будильники", 5)[0] is not None,
              "alarms shows the alarm list: %s" % out)

        bad = [
            (("ActivateAction", "dance", "[]", "{}"), "InvalidArgs", 'No action "dance"'),
            (("ActivateAction", "say-time", "[<'25:00'>]", "{}"), "InvalidArgs", '"25:00"'),
            (("ActivateAction", "say-time", "[<'9:5'>]", "{}"), "InvalidArgs", '"9:5"'),
            (("ActivateAction", "say-time", "[<1430>]", "{}"), "InvalidArgs", "type int"),
            (("ActivateAction", "say-time", "[<'14:30'>, <'15:00'>]", "{}"), "InvalidArgs", "got 2"),
            (("ActivateAction", "alarms", "[<'now'>]", "{}"), "InvalidArgs", "got 1"),
            (("Open", "['file:///etc/hostname']", "{}"), "NotSupported", "opens no files"),
        ]
        with Recording() as heard:
            for args, error, words in bad:
                code, out, _ = gdbus(*args)
                check(code != 0 and "org.freedesktop.DBus.Error." + error in out and words in out,
                      "%s is refused: %s" % (" ".join(args), out.splitlines()[0] if out else ""))
            time.sleep(1)
        check(heard.loud == 0, "nothing is said for them (%.2f s of speech)" % heard.loud)
        check(clock.poll() is None and viewable(w), "the clock still runs")

        # tiktak-say hands the time to the clock (its own speech would last over 3 s).
        for args in (["9:05"], []):
            with Recording() as heard:
                started = time.time()
                r = subprocess.run([say, *args], env=env, capture_output=True, text=True, timeout=20)
                took = time.time() - started
                time.sleep(5)
            check(r.returncode == 0 and took < 1 and not r.stderr and heard.loud > 1.0,
                  "tiktak-say %s with the clock running: exit code %d after %.3f s, the clock heard "
                  "(%.2f s of speech) %s" % (" ".join(args), r.returncode, took, heard.loud, r.stderr.strip()))
        # A bad argument is refused before the bus or the sound server is asked anything.
        listeners = []
        for variable in ("DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER"):
            s = socket.socket(socket.AF_UNIX)
            s.bind(os.path.join(config, variable))
            s.listen()
            s.setblocking(False)
            listeners.append((variable, s))
        fake = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(config, "DBUS_SESSION_BUS_ADDRESS"),
                "PULSE_SERVER": "unix:" + os.path.join(config, "PULSE_SERVER")}
        r = subprocess.run([say, "25:00"], env=dict(env, **fake), capture_output=True, text=True, timeout=20)
        contacted = []
        for variable, s in listeners:
            try:
                s.accept()
                contacted.append(variable)
            except BlockingIOError:
                pass
            s.close()
        check(r.returncode == 2 and r.stderr.count("\n") == 1 and not contacted,
              "tiktak-say 25:00: exit code %d, %r, nothing contacted (%s)" % (r.returncode, r.stderr, contacted))

        # kill -9: the next clock starts at once, owns the name and the lock.
        stop(clock, signal.SIGKILL)
        second, w = start(binary, env)
        check(w is not None and owner_pid() == second.pid and lock_pid(config) == second.pid,
              "after kill -9 a new clock starts, owns the name and holds the lock")
        check(stop(second) == 0, "and ends in order")
    finally:
        stop(clock, signal.SIGKILL)
        stop(second, signal.SIGKILL)


def clock_window(pid):
    """The clock's visible window of the process now, or None."""
    for w in xdotool("search", "--onlyvisible", "--pid", str(pid)).split():
        if "Geometry: 187x" in xdotool("getwindowgeometry", w):
            return w
    return None


def start_while_quitting(binary, env, config, rounds=12, spread=0.6):
    """Each round sends the running clock SIGTERM and then starts a new one at a delay spread over
    0..`spread` s. In every other round the old clock is saying the time when SIGTERM comes, and
    the new one is started within 5 ms: a speech no longer holds the old clock's thread, so it ends
    within tens of milliseconds, and the new one starts before the old one has got to the signal,
    or while it writes its files and releases its voice with the lock still held (the other rounds
    start the new one mostly after the old one is gone). The user asked the old clock to end
    before the new one started, so the new one must be the clock afterwards: running, mapped,
    owning the name and holding the lock, with nothing said on its standard error; the old one
    ends with 0. The new one is the old one of the next round."""
    seed = random.randrange(1 << 30)
    rng = random.Random(seed)
    delays = [(k + rng.random()) * spread / rounds for k in range(rounds)]
    rng.shuffle(delays)
    clock, w = start(binary, env)
    check(w is not None, "the first clock of the start-while-ending rounds maps")
    faults, ends, overlaps, starts = [], {False: [], True: []}, 0, []
    try:
        for k, delay in enumerate(delays):
            old, speaking = clock, k % 2 == 0
            if speaking:
                gdbus("ActivateAction", "say-time", "[<'14:30'>]", "{}")
                time.sleep(0.2)  # under way: the hour is being said
                delay = rng.random() * 0.005
            os.kill(old.pid, signal.SIGTERM)
            sent = time.time()
            ended = None  # seconds after SIGTERM at which the old clock was seen gone

            def watch(until):
                nonlocal ended
                while True:
                    if ended is None and old.poll() is not None:
                        ended = time.time() - sent
                    if time.time() >= until:
                        return
                    time.sleep(0.002)

            watch(sent + delay)
            err = tempfile.TemporaryFile()
            clock = subprocess.Popen([binary], env=env, stderr=err)
            started = time.time() - sent
            starts.append(started)
            w = None
            deadline = time.time() + 15
            # Until the old clock is gone and the new one has either mapped or ended.
            while time.time() < deadline and (ended is None or (clock.poll() is None and w is None)):
                watch(time.time() + 0.01)
                if ended is not None:
                    w = clock_window(clock.pid)
            if ended is not None:
                ends[speaking].append(ended)
                overlaps += started < ended
            err.seek(0)
            said = err.read().decode(errors="replace").strip()
            state = "new clock %s, exit code %s, window %s, name owned by %s, lock held by %s, old clock %s " \
                "(exit code %s, gone %s s after SIGTERM), stderr %r" % (
                    clock.pid, clock.poll(), w, owner_pid(), lock_pid(config), old.pid, old.poll(),
                    "%.3f" % ended if ended is not None else "never", said)
            if not (clock.poll() is None and w is not None and owner_pid() == clock.pid
                    and lock_pid(config) == clock.pid and old.poll() == 0 and not said):
                faults.append("round %d (%s), started %.3f s after SIGTERM: %s"
                              % (k + 1, "speaking" if speaking else "idle", started, state))
                stop(old, signal.SIGKILL)
                if clock.poll() is not None or w is None:  # none left: the next round needs a clock
                    stop(clock, signal.SIGKILL)
                    clock, w = start(binary, env)
        print("start-while-ending rounds (seed %d): new clocks started %.3f..%.3f s after SIGTERM; the old clock "
              "was gone after %s s when idle, %s s when speaking" % (
                  seed, min(starts), max(starts), ["%.3f" % e for e in ends[False]],
                  ["%.3f" % e for e in ends[True]]))
        for fault in faults:
            print("  " + fault)
        check(not faults, "%d rounds of SIGTERM to the clock and a new start up to %.1f s later: the new clock runs "
              "after each (%d did not)" % (rounds, spread, len(faults)))
        check(overlaps >= rounds // 3, "in %d of the rounds the new clock started before the old one was gone"
              % overlaps)
    finally:
        stop(clock, signal.SIGKILL)


def no_voice(binary, say, env):
    clock = subprocess.Popen([binary], env=dict(env, PULSE_SERVER="unix:/nonexistent/pulse"))
    try:
        w = find_window(clock.pid, 20)
        end = time.time() + 10
        while w and time.time() < end and '"Silent"' not in xprop("-id", w, "WM_NAME"):
            time.sleep(0.05)
        check(w is not None and '"Silent"' in xprop("-id", w, "WM_NAME"), "a clock without sound maps as Silent")
        code, out, _ = gdbus("ActivateAction", "say-time", "[]", "{}")
        check(code != 0 and "org.freedesktop.DBus.Error.Failed" in out and "no voice" in out,
              "it refuses say-time: %s" % out)
        # tiktak-say, refused by the clock, says the time itself.
        says_by_itself(say, env, "tiktak-say 12:34 then")
    finally:
        stop(clock)
    says_by_itself(say, env, "with no clock tiktak-say 12:34")


def says_by_itself(say, env, what):
    """tiktak-say 12:34 speaks in its own process, which takes over 3 s, and exits with 0."""
    with Recording() as heard:
        started = time.time()
        r = subprocess.run([say, "12:34"], env=env, capture_output=True, text=True, timeout=20)
        took = time.time() - started
    check(r.returncode == 0 and took > 3 and heard.loud > 1.0,
          "%s speaks by itself: exit code %d after %.2f s, %.2f s of speech %s"
          % (what, r.returncode, took, heard.loud, r.stderr.strip()))


def activation(binary, data, env):
    """The bus service as installed, but starting this build's clock."""
    service = configparser.ConfigParser(interpolation=None)
    service.optionxform = str
    service.read(os.path.join(data, NAME + ".service"))
    entry = dict(service["D-BUS Service"])
    check(entry.get("Name") == NAME and entry.get("Exec") == "@TIKTAK_INSTALLED_CLOCK@",
          "the bus service names the clock's bus name and the installed clock: %s" % entry)
    with open(os.path.join(os.environ["TIKTAK_BUS_SERVICES"], NAME + ".service"), "w") as f:
        f.write("[D-BUS Service]\nName=%s\nExec=%s\n" % (entry.get("Name"), binary))
    desktop = configparser.ConfigParser(interpolation=None)
    desktop.optionxform = str
    desktop.read(os.path.join(data, NAME + ".desktop"), encoding="utf-8")
    main = desktop["Desktop Entry"]
    check(main.get("DBusActivatable") == "true", "the menu entry is DBusActivatable")
    actions = [a for a in main.get("Actions", "").split(";") if a]
    check("say-time" in actions, "the menu entry's actions %s include say-time" % actions)
    # What a desktop session tells the bus that its programs need.
    variables = {k: env[k] for k in ("DISPLAY", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "TEMP", "PULSE_SERVER", "ASAN_OPTIONS") if k in env}
    pairs = ", ".join("'%s': '%s'" % kv for kv in variables.items())
    code, out, _ = gdbus("UpdateActivationEnvironment", "{%s}" % pairs,
                         dest="org.freedesktop.DBus", path="/org/freedesktop/DBus", interface="org.freedesktop.DBus")
    check(code == 0, "the bus takes the session's environment for what it starts %s" % out)
    for action in actions:
        pid = None
        try:
            with Recording() as heard:
                code, out, took = gdbus("ActivateAction", action, "[]", "{}")
                pid = owner_pid()
                w = find_window(pid, 20) if pid else None
                time.sleep(5)
            check(code == 0 and w is not None, "the menu entry's action %s starts the clock (answered after %.2f s) %s"
                  % (action, took, out))
            if action == "say-time":
                check(heard.loud > 1.0, "which says the time (%.2f s of speech)" % heard.loud)
            code, out, _ = gdbus("Activate", "{}")
            check(code == 0 and owner_pid() == pid, "Activate reaches the same clock %s" % out)
        finally:
            if pid:
                stop(pid)
    os.remove(os.path.join(os.environ["TIKTAK_BUS_SERVICES"], NAME + ".service"))


def bus_daemons():
    """The dbus-daemon processes running."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if open("/proc/%s/comm" % pid).read().strip() == "dbus-daemon":
                found.append(int(pid))
        except OSError:
            pass
    return sorted(found)


def without_bus(binary, env, home):
    env = dict(env, DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(home, "no-bus"))
    daemons = bus_daemons()
    clock, w = start(binary, env)
    others = []
    try:
        check(w is not None, "with no session bus the clock maps")
        code, took, err, seen = give_way(binary, env)
        check(code == 0 and err == "tiktak: already running as process %d\n" % clock.pid and not seen,
              "a second clock on the same folder: exit code %s after %.3f s, no window (%s), stderr %r"
              % (code, took, seen or "none", err))
        other = tempfile.mkdtemp(dir=home)
        process, w = start(binary, dict(env, XDG_CONFIG_HOME=other))
        others.append(process)
        check(w is not None, "a clock on another folder runs beside it")
        stop(clock, signal.SIGKILL)
        process, w = start(binary, env)
        others.append(process)
        check(w is not None and lock_pid(env["XDG_CONFIG_HOME"]) == process.pid,
              "after kill -9 the next clock on the folder starts at once and holds the lock")
        # A lock file that cannot be made (here a folder stands in its place).
        blocked = tempfile.mkdtemp(dir=home)
        os.makedirs(os.path.join(blocked, "tiktak", "tiktak.lock"))
        process, w = start(binary, dict(env, XDG_CONFIG_HOME=blocked))
        others.append(process)
        check(w is not None, "a clock whose lock file cannot be made starts all the same")
    finally:
        for p in [clock] + others:
            stop(p, signal.SIGKILL)
    after = bus_daemons()
    check(after == daemons, "and no session bus was started for them (dbus-daemon processes %s before, %s after; "
          "dbus-launch %s)" % (daemons, after, shutil.which("dbus-launch") or "not installed"))


def main():
    binary, say, data = (os.path.abspath(a) for a in sys.argv[1:4])
    xvfb, wm = start_display()
    home = tempfile.mkdtemp()
    config = os.path.join(home, "config")
    temp = os.path.join(home, "temp")
    os.makedirs(temp)
    env = dict(os.environ, XDG_CONFIG_HOME=config, XDG_STATE_HOME=os.path.join(config, "state"), TEMP=temp)
    env.pop("QT_QPA_PLATFORM", None)
    # No announcements: the speech heard is only what the test asks for, whatever the hour.
    os.makedirs(os.path.join(config, "tiktak"), mode=0o700)
    with open(os.path.join(config, "tiktak", "lum_Clock.INI"), "w") as f:
        f.write("[Check_alarm]\n1_=0\n15_=0\n30_=0\n")
    try:
        one_per_session(binary, say, env, config)
        start_while_quitting(binary, env, config)
        no_voice(binary, say, env)
        activation(binary, data, env)
        without_bus(binary, env, home)
    finally:
        end_processes(wm, xvfb)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
    sys.exit(summary())
