"""A throw-away X desktop for the window tests and the screenshots: Xvfb on a free display with
openbox as its window manager, and the X tools the tests read it with."""
import os
import subprocess
import time


FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"  # Debian's faketime
failures = []
passes = []


def check(ok, what):
    """One checked fact of a system test, printed as it is found."""
    print(("ok   " if ok else "FAIL ") + what)
    (passes if ok else failures).append(what)


def summary():
    """Prints the count and gives the exit code of the test."""
    print("%d passed, %d failed" % (len(passes), len(failures)))
    return 1 if failures else 0


def start_display():
    """Xvfb on a free display number, and openbox on it."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=[w], stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r) as f:
        display = ":" + f.readline().strip()
    os.environ["DISPLAY"] = display
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):  # wait until the window manager owns the screen
        if "_NET_SUPPORTING_WM_CHECK" in xprop("-root"):
            break
        time.sleep(0.05)
    # openbox announces itself before it has finished starting, and a window mapped in between is
    # never managed (seen here in about half the runs): give it a moment more.
    time.sleep(1)
    return xvfb, wm


def xprop(*args):
    return subprocess.run(["xprop", *args], capture_output=True, text=True).stdout


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def find_window(pid, timeout):
    end = time.time() + timeout
    while time.time() < end:
        for w in xdotool("search", "--onlyvisible", "--pid", str(pid)).split():
            if "Geometry: 187x" in xdotool("getwindowgeometry", w):
                return w
        time.sleep(0.01)
    print("no 187-wide window of pid %d; its windows: %s" % (pid, [
        (w, xdotool("getwindowgeometry", w).replace("\n", " ")) for w in xdotool("search", "--pid", str(pid)).split()]))
    return None
