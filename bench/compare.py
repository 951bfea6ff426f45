#!/usr/bin/python3
"""tiktak against references started the same way under Xvfb + openbox, with an accessibility
bus running as on a desktop: `xclock -update 1`, a bare Qt 6 Tool window with a mask and a label
set every 200 ms, and the same window with its label set once a second (bench/bare_clock.cpp).
Each program runs alone, RUNS times; the table gives medians (and the spread of the idle CPU)
and the ratios to bare Qt and xclock. The clock runs with its announcements switched off: this
measures its steady state, not the minute around a spoken quarter hour.

    tests/with-pulse.sh /usr/bin/python3 bench/compare.py [--env NAME=VALUE ...] [--before TIKTAK] BUILD_DIR [RUNS [CPU_SECONDS [LAUNCHES]]]

- --env: a variable set for every program started, the references too, as a desktop session
  sets it (XDG_CURRENT_DESKTOP=GNOME: Qt takes GNOME's look and the clock follows its setting);

- --before: another tiktak binary (an earlier build) measured in the same run, its faces beside
  this build's, with this build's ratios to it;

- time to mapped: from launch until the window is viewable, polled every 2 ms over one X
  connection by bench/map_wait (an xdotool process for each look cost 10-30 ms a time), over
  LAUNCHES short launches (15 unless given), the programs taking turns;
- RSS and PSS 2 s after mapping, from /proc/PID/status and /proc/PID/smaps_rollup;
- CPU and wake-ups: the scheduler's run time and the times scheduled in, of all threads, over
  CPU_SECONDS, from 12 s after mapping (the clock lets its silent sound stream go after 10 s); CPU
  in % of one core, wake-ups a second.
"""
import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from xdesktop import start_accessibility_bus, start_display, stop_accessibility_bus  # noqa: E402

MAP_WAIT = None  # set from the build folder


def schedstat(pid):
    """The run time in ns and the times scheduled in, summed over all threads."""
    ns = slices = 0
    for stat in glob.glob("/proc/%d/task/*/schedstat" % pid):
        try:
            with open(stat) as f:
                fields = f.read().split()
            ns += int(fields[0])
            slices += int(fields[2])
        except OSError:
            pass
    return ns, slices


def memory_kb(pid):
    rss = pss = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Pss:"):
                pss = int(line.split()[1])
    return rss, pss


def launch(command, env, name):
    """Starts the program; returns it and the milliseconds until its window was viewable."""
    started = time.monotonic()
    p = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait = subprocess.run([MAP_WAIT] + (["--name", name] if name else ["--pid", str(p.pid)]) + ["20"],
                          stdout=subprocess.PIPE, text=True)
    if wait.returncode != 0:
        p.kill()
        p.wait()
        raise RuntimeError("%s did not map" % command[0])
    return p, float(wait.stdout) - started * 1000


def time_to_map(command, env, name=None):
    p, to_map = launch(command, env, name)
    time.sleep(0.3)
    p.kill()
    p.wait()
    return to_map


def measure(command, env, seconds, name=None):
    p, to_map = launch(command, env, name)
    try:
        time.sleep(2)
        rss, pss = memory_kb(p.pid)
        time.sleep(10)
        (ns0, slices0), t0 = schedstat(p.pid), time.monotonic()
        time.sleep(seconds)
        (ns1, slices1), elapsed = schedstat(p.pid), time.monotonic() - t0
        return {"map": to_map, "rss": rss / 1024, "pss": pss / 1024, "cpu": (ns1 - ns0) / (elapsed * 1e9) * 100,
                "wakes": (slices1 - slices0) / elapsed}
    finally:
        p.kill()
        p.wait()


def main():
    global MAP_WAIT
    args = sys.argv[1:]
    session = {}
    before = None
    while len(args) > 1 and args[0] in ("--env", "--before"):
        if args[0] == "--before":
            before = os.path.abspath(args[1])
        else:
            name, _, value = args[1].partition("=")
            session[name] = value
        args = args[2:]
    build = os.path.abspath(args[0])
    MAP_WAIT = os.path.join(build, "bench", "map_wait")
    runs = int(args[1]) if len(args) > 1 else 5
    seconds = float(args[2]) if len(args) > 2 else 60
    map_runs = int(args[3]) if len(args) > 3 else 15
    xvfb, wm = start_display()
    a11y = start_accessibility_bus()
    env = dict(os.environ, **session)
    env.pop("QT_QPA_PLATFORM", None)
    bare = os.path.join(build, "bench", "bare_clock")
    programs = {"xclock -update 1": (["xclock", "-update", "1"], env, "xclock"),
                "bare Qt": ([bare], env, None),
                "bare Qt, once a second": ([bare, "--each-second"], env, None)}
    clocks = [("", os.path.join(build, "tiktak"))] + ([(" (before)", before)] if before else [])
    for face, settings in (("digital", "digital=1\nanalog=0"), ("analog", "digital=0\nanalog=1")):
        for suffix, binary in clocks:
            config = tempfile.mkdtemp()
            os.makedirs(os.path.join(config, "tiktak"))
            with open(os.path.join(config, "tiktak", "lum_Clock.INI"), "w") as f:
                f.write("[Check_digital]\n%s\n[Check_alarm]\n1_=0\n15_=0\n30_=0\n" % settings)
            programs["tiktak " + face + suffix] = ([binary], dict(env, XDG_CONFIG_HOME=config, XDG_STATE_HOME=os.path.join(config, "state")), None)
    results = {name: [] for name in programs}
    maps = {name: [] for name in programs}
    try:
        # Start-up is short and moves with the machine's load: many launches, the programs taking
        # turns, so that a busy moment does not fall on one program only.
        for _ in range(map_runs):
            for name, (command, program_env, window) in programs.items():
                maps[name].append(time_to_map(command, program_env, window))
        for _ in range(runs):
            for name, (command, program_env, window) in programs.items():
                results[name].append(measure(command, program_env, seconds, window))
    finally:
        stop_accessibility_bus(a11y)
        wm.kill()
        xvfb.kill()

    def med(name, key):
        if key == "map":
            return statistics.median(maps[name])
        return statistics.median(r[key] for r in results[name])
    print("Medians: time to mapped of %d launches, memory and CPU of %d runs; CPU over %g s; on %s%s"
          % (map_runs, runs, seconds, os.uname().nodename,
             "".join("; %s=%s" % item for item in session.items())))
    print()
    print("| program | time to mapped | RSS | PSS | CPU (min-max) | wake-ups/s | CPU / bare Qt | CPU / xclock |")
    print("|---|---|---|---|---|---|---|---|")
    for name in programs:
        cpus = [r["cpu"] for r in results[name]]
        print("| %s | %.0f ms | %.1f MB | %.1f MB | %.3f %% (%.3f-%.3f) | %.2f | %.2f | %.2f |" % (
            name, med(name, "map"), med(name, "rss"), med(name, "pss"), med(name, "cpu"), min(cpus), max(cpus),
            med(name, "wakes"), med(name, "cpu") / med("bare Qt", "cpu"),
            med(name, "cpu") / med("xclock -update 1", "cpu")))
    print()
    for name in ("tiktak digital", "tiktak analog"):
        print("%s / bare Qt: time to mapped %.2f, RSS %.2f, PSS %.2f" % (
            name, med(name, "map") / med("bare Qt", "map"), med(name, "rss") / med("bare Qt", "rss"),
            med(name, "pss") / med("bare Qt", "pss")))
    if before:
        for name in ("tiktak digital", "tiktak analog"):
            was = name + " (before)"
            print("%s / before: time to mapped %.2f, RSS %.2f, PSS %.2f, CPU %.2f, wake-ups %.2f" % (
                name, med(name, "map") / med(was, "map"), med(name, "rss") / med(was, "rss"),
                med(name, "pss") / med(was, "pss"), med(name, "cpu") / med(was, "cpu"),
                med(name, "wakes") / med(was, "wakes")))


if __name__ == "__main__":
    main()
