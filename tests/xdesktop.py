"""A throw-away X desktop for the window tests and the screenshots: Xvfb on a free display with
openbox as its window manager, a compositor where a test needs windows blended, and the X tools the
tests read it with."""
import ctypes
import ctypes.util
import os
import signal
import subprocess
import time


FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"  # Debian's faketime
failures = []
passes = []


def set_faketime(stamp, wall):
    """Moves the wall clock of a program run with FAKETIME_TIMESTAMP_FILE=stamp to `wall` (seconds
    since the epoch, fraction kept): libfaketime reads a relative offset with its fraction, and an
    offset rounded to the second would start the program up to half a second before `wall`, in the
    minute before a start on the minute. Written whole (rename), as the program reads it at every
    time call."""
    with open(stamp + ".new", "w") as f:
        f.write("%+.6f\n" % (wall - time.time()))
    os.replace(stamp + ".new", stamp)


def check(ok, what):
    """One checked fact of a system test, printed as it is found."""
    print(("ok   " if ok else "FAIL ") + what)
    (passes if ok else failures).append(what)


def summary():
    """Prints the count and gives the exit code of the test."""
    print("%d passed, %d failed" % (len(passes), len(failures)))
    return 1 if failures else 0


def start_display():
    """Xvfb on a free display number, and openbox on it. A window manager that manages nothing
    gets one more try on a display of its own; what a failed try started is ended, so that no
    server is left holding the test's output open."""
    for attempt in (1, 2):
        started = []
        try:
            return _start_display(started)
        except RuntimeError:
            end_processes(*reversed(started))
            if attempt == 2:
                raise


def _start_display(started):
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=[w], stderr=subprocess.DEVNULL)
    started.append(xvfb)
    os.close(w)
    with os.fdopen(r) as f:
        display = ":" + f.readline().strip()
    os.environ["DISPLAY"] = display
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    started.append(wm)
    for _ in range(100):  # wait until the window manager owns the screen
        if "_NET_SUPPORTING_WM_CHECK" in xprop("-root"):
            break
        time.sleep(0.05)
    # openbox announces itself before it has finished starting, and a window mapped in between is
    # never managed (seen here in about half the runs, and still after a fixed second's wait on a
    # busy machine): map a window of our own until the manager takes one.
    wait_until_managing()
    return xvfb, wm


def end_processes(*processes):
    """Kills each of the processes that still runs (None stands for one never started), and waits
    for it."""
    for p in processes:
        if p is not None and p.poll() is None:
            p.kill()
            p.wait()


def exit_code(process, timeout=5):
    """The process's exit code within the timeout in seconds, or None."""
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        return None


def wait_until_managing(timeout=20):
    """Maps 1 x 1 probe windows until the window manager manages one (sets its WM_STATE)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
        [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
    for name in ("XMapWindow", "XDestroyWindow"):
        getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(None)
    end = time.time() + timeout
    try:
        while time.time() < end:
            probe = x11.XCreateSimpleWindow(dpy, x11.XDefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0)
            x11.XMapWindow(dpy, probe)
            x11.XFlush(dpy)
            managed = False
            for _ in range(25):
                if "window state:" in xprop("-id", str(probe), "WM_STATE"):
                    managed = True
                    break
                time.sleep(0.02)
            x11.XDestroyWindow(dpy, probe)
            x11.XFlush(dpy)
            if managed:
                return

    finally:
        x11.XCloseDisplay(dpy)
    raise RuntimeError("the window manager manages no window")


def start_accessibility_bus():
    """The desktop's accessibility bus, on the session bus the run was given (tests/with-pulse.sh),
    as a screen reader finds it. Stop it with stop_accessibility_bus."""
    a11y = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    for _ in range(100):
        if subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                           "org.a11y.Bus.GetAddress"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return a11y
        time.sleep(0.05)
    stop_accessibility_bus(a11y)
    raise RuntimeError("the accessibility bus did not start")


def stop_accessibility_bus(a11y):
    """Ends the launcher and the bus it started."""
    try:
        os.killpg(a11y.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    a11y.wait()


def start_compositor():
    """xcompmgr on the display: without a compositor X draws every window opaque."""
    comp = subprocess.Popen(["xcompmgr"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):  # it takes the _NET_WM_CM_S0 selection once it composites
        if compositing():
            break
        time.sleep(0.05)
    return comp


def compositing():
    """Whether a compositing manager owns the screen's _NET_WM_CM_S0 selection (asked through Xlib)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        return False
    try:
        return x11.XGetSelectionOwner(dpy, x11.XInternAtom(dpy, b"_NET_WM_CM_S0", 0)) != 0
    finally:
        x11.XCloseDisplay(dpy)


def xprop(*args):
    return subprocess.run(["xprop", *args], capture_output=True, text=True).stdout


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def click(x, y):
    xdotool("mousemove", str(x), str(y), "click", "1")


def wait_gone(w, timeout):
    """Whether the window has left the screen within the time."""
    end = time.time() + timeout
    while time.time() < end:
        if w not in xdotool("search", "--onlyvisible", "--name", ".").split():
            return True
        time.sleep(0.005)
    return False


def find_window(pid, timeout, size="187x"):
    """A visible window of the process whose geometry starts with `size` (the clock by default)."""
    end = time.time() + timeout
    while time.time() < end:
        for w in xdotool("search", "--onlyvisible", "--pid", str(pid)).split():
            if "Geometry: " + size in xdotool("getwindowgeometry", w):
                return w
        time.sleep(0.01)
    print("no %s window of pid %d; its windows: %s" % (size, pid, [
        (w, xdotool("getwindowgeometry", w).replace("\n", " ")) for w in xdotool("search", "--pid", str(pid)).split()]))
    return None
