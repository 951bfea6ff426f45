#!/usr/bin/python3
"""Idle CPU of the clock's two faces against a bare Qt window whose label is set every 200 ms,
each run alone under Xvfb + openbox, from the scheduler's run time of all its threads.

    tests/with-pulse.sh /usr/bin/python3 bench/idle_cpu.py BUILD_DIR [SECONDS [RUNS]]
"""
import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from xdesktop import find_window, start_display  # noqa: E402


def run_ns(pid):
    total = 0
    for stat in glob.glob("/proc/%d/task/*/schedstat" % pid):
        with open(stat) as f:
            total += int(f.read().split()[0])
    return total


def measure(command, env, seconds):
    p = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        find_window(p.pid, 10)
        # Past start-up: the clock lets its sound stream go after 10 s of silence.
        time.sleep(12)
        cpu0, t0 = run_ns(p.pid), time.monotonic()
        time.sleep(seconds)
        return (run_ns(p.pid) - cpu0) / ((time.monotonic() - t0) * 1e9) * 100
    finally:
        p.kill()
        p.wait()


def main():
    build = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    xvfb, wm = start_display()
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    faces = {}
    for face, settings in (("digital", "digital=1\nanalog=0"), ("analog", "digital=0\nanalog=1")):
        config = tempfile.mkdtemp()
        os.makedirs(os.path.join(config, "tiktak"))
        with open(os.path.join(config, "tiktak", "lum_Clock.INI"), "w") as f:
            f.write("[Check_digital]\n%s\n" % settings)
        faces[face] = dict(env, XDG_CONFIG_HOME=config, XDG_STATE_HOME=os.path.join(config, "state"))
    results = {"bare Qt": [], "tiktak digital": [], "tiktak analog": []}
    try:
        for _ in range(runs):
            results["bare Qt"].append(measure([os.path.join(build, "bench", "bare_clock")], env, seconds))
            for face in ("digital", "analog"):
                results["tiktak " + face].append(measure([os.path.join(build, "tiktak")], faces[face], seconds))
    finally:
        wm.kill()
        xvfb.kill()
    bare = statistics.median(results["bare Qt"])
    for name, values in results.items():
        m = statistics.median(values)
        print("%-15s median %.3f %% of a core over %g s (%s)  ratio to bare Qt %.2f"
              % (name, m, seconds, ", ".join("%.3f" % v for v in values), m / bare))


if __name__ == "__main__":
    main()
