#!/usr/bin/python3
"""tiktak against two references started the same way under Xvfb + openbox: `xclock -update 1`
and a bare Qt 6 Tool window with a mask and a label set every 200 ms (bench/bare_clock.cpp).
Each program runs alone, RUNS times; the table gives medians and the ratios to bare Qt.

    tests/with-pulse.sh /usr/bin/python3 bench/compare.py BUILD_DIR [RUNS [CPU_SECONDS [LAUNCHES]]]

- time to mapped: from launch until the window is viewable, polled every 2 ms over one X
  connection by bench/map_wait (an xdotool process for each look cost 10-30 ms a time), over
  LAUNCHES short launches (15 unless given), the programs taking turns;
- RSS and PSS 2 s after mapping, from /proc/PID/status and /proc/PID/smaps_rollup;
- CPU: the scheduler's run time of all threads over CPU_SECONDS, from 12 s after mapping (the
  clock lets its silent sound stream go after 10 s), in % of one core.
"""
import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from xdesktop import start_display  # noqa: E402

MAP_WAIT = None  # set from the build folder


def run_ns(pid):
    total = 0
    for stat in glob.glob("/proc/%d/task/*/schedstat" % pid):
        try:
            with open(stat) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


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
        cpu0, t0 = run_ns(p.pid), time.monotonic()
        time.sleep(seconds)
        cpu = (run_ns(p.pid) - cpu0) / ((time.monotonic() - t0) * 1e9) * 100
        return {"map": to_map, "rss": rss / 1024, "pss": pss / 1024, "cpu": cpu}
    finally:
        p.kill()
        p.wait()


def main():
    global MAP_WAIT
    build = os.path.abspath(sys.argv[1])
    MAP_WAIT = os.path.join(build, "bench", "map_wait")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 60
    map_runs = int(sys.argv[4]) if len(sys.argv) > 4 else 15
    xvfb, wm = start_display()
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    programs = {"xclock -update 1": (["xclock", "-update", "1"], env, "xclock"),
                "bare Qt": ([os.path.join(build, "bench", "bare_clock")], env, None)}
    for face, settings in (("digital", "digital=1\nanalog=0"), ("analog", "digital=0\nanalog=1")):
        config = tempfile.mkdtemp()
        os.makedirs(os.path.join(config, "tiktak"))
        with open(os.path.join(config, "tiktak", "lum_Clock.INI"), "w") as f:
            f.write("[Check_digital]\n%s\n" % settings)
        programs["tiktak " + face] = ([os.path.join(build, "tiktak")], dict(env, XDG_CONFIG_HOME=config), None)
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
        wm.kill()
        xvfb.kill()

    def med(name, key):
        if key == "map":
            return statistics.median(maps[name])
        return statistics.median(r[key] for r in results[name])
    print("Medians: time to mapped of %d launches, memory and CPU of %d runs; CPU over %g s; on %s"
          % (map_runs, runs, seconds, os.uname().nodename))
    print()
    print("| program | time to mapped | RSS | PSS | CPU | CPU / bare Qt | CPU / xclock |")
    print("|---|---|---|---|---|---|---|")
    for name in programs:
        print("| %s | %.0f ms | %.1f MB | %.1f MB | %.3f %% | %.2f | %.2f |" % (
            name, med(name, "map"), med(name, "rss"), med(name, "pss"), med(name, "cpu"),
            med(name, "cpu") / med("bare Qt", "cpu"), med(name, "cpu") / med("xclock -update 1", "cpu")))
    print()
    for name in ("tiktak digital", "tiktak analog"):
        print("%s / bare Qt: time to mapped %.2f, RSS %.2f, PSS %.2f" % (
            name, med(name, "map") / med("bare Qt", "map"), med(name, "rss") / med("bare Qt", "rss"),
            med(name, "pss") / med("bare Qt", "pss")))


if __name__ == "__main__":
    main()
