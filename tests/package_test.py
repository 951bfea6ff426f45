#!/usr/bin/python3
"""The Debian package as a user gets it: cpack builds it, lintian finds no error in it, apt-get
installs it, the installed tiktak-say is heard at the test sound server, the installed clock maps
its window under Xvfb as its menu entry describes it, and apt-get remove takes every file away.
Installing needs root: without it only the package and lintian are checked, and the test reports
itself skipped (exit code 77).

    tests/with-pulse.sh /usr/bin/python3 tests/package_test.py BUILD_DIR [CPACK]
"""
import configparser
import glob
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

from xdesktop import check, end_processes, exit_code, find_window, start_display, summary, xprop

APP_ID = "io.github.tiktak_clock.tiktak"
# What a user needs of the package, wherever it was installed from.
EXPECTED = [
    "/usr/bin/tiktak",
    "/usr/bin/tiktak-say",
    "/usr/share/applications/%s.desktop" % APP_ID,
    "/usr/share/tiktak/autostart/%s.desktop" % APP_ID,
    "/usr/share/metainfo/%s.metainfo.xml" % APP_ID,
    "/usr/share/dbus-1/services/%s.service" % APP_ID,
    "/usr/share/man/man1/tiktak.1.gz",
    "/usr/share/man/man1/tiktak-say.1.gz",
    "/usr/share/doc/tiktak/copyright",
    "/usr/share/doc/tiktak/changelog.gz",
    "/usr/share/icons/hicolor/48x48/apps/tiktak.png",
    "/usr/share/icons/hicolor/scalable/apps/tiktak.svg",
]
# Loaded at run time, so only the package's own list can bring them (libpulse is opened when the
# voice first connects its stream, libcanberra when the first alert sounds), and the faces the
# windows are drawn in.
RUNTIME_DEPENDS = ["libpulse0", "libcanberra0", "libcanberra-pulse", "sound-theme-freedesktop", "fonts-liberation"]
# Found by dpkg-shlibdeps in the binaries; libqt6gui6 carries the X platform plugin.
LINKED_DEPENDS = ["libqt6gui6", "libqt6widgets6", "libxcb1"]


def run(*args, **kwargs):
    return subprocess.run(list(args), capture_output=True, text=True, **kwargs)


def installed():
    return run("dpkg-query", "-W", "-f=${Status}", "tiktak").stdout.endswith(" installed")


def apt_get(*args):
    r = run("apt-get", "-y", "-q", *args, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    if r.returncode != 0:
        print(r.stdout + r.stderr)
    return r.returncode


def build_package(build, cpack, work):
    """The package file, built by cpack from the build folder, or None."""
    r = run(cpack, "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", work)
    debs = glob.glob(os.path.join(work, "tiktak_*.deb"))
    check(r.returncode == 0 and len(debs) == 1, "cpack builds one package: %s" % [os.path.basename(d) for d in debs])
    if r.returncode != 0:
        print(r.stdout + r.stderr)
    return debs[0] if len(debs) == 1 else None


def check_package(deb):
    fields = {f: run("dpkg-deb", "-f", deb, f).stdout.strip() for f in ("Version", "Depends", "Section")}
    print("Depends: " + fields["Depends"])
    depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",")]
    missing = [d for d in RUNTIME_DEPENDS + LINKED_DEPENDS if d not in depends]
    check(not missing, "it depends on what the program links and loads (missing: %s)" % missing)
    check(fields["Section"] == "utils", "section utils")
    # The metainfo with what it names in the installed tree: the menu entry it launches, the icon.
    tree = os.path.join(os.path.dirname(deb), "tree")
    run("dpkg-deb", "-x", deb, tree)
    r = run("appstreamcli", "validate-tree", "--no-net", tree)
    check(r.returncode == 0, "appstreamcli validate-tree accepts the package's files")
    if r.returncode != 0:
        print(r.stdout + r.stderr)
    contents = run("dpkg-deb", "-c", deb).stdout
    absent = [p for p in EXPECTED if " ." + p + "\n" not in contents and " ." + p + " " not in contents]
    check(not absent, "it holds the programs, menu entry, autostart template, metainfo, bus service, manuals, "
          "copyright and icons (absent: %s)" % absent)
    # The session bus starts the installed clock (the prefix is only known when cpack installs).
    service = configparser.ConfigParser(interpolation=None)
    service.optionxform = str
    service.read(os.path.join(tree, "usr/share/dbus-1/services/%s.service" % APP_ID))
    entry = dict(service["D-BUS Service"]) if service.has_section("D-BUS Service") else {}
    check(entry == {"Name": APP_ID, "Exec": "/usr/bin/tiktak"}, "the bus service starts /usr/bin/tiktak: %s" % entry)

    # Running lintian as root is allowed but frowned on; the verdict is the same.
    r = run("lintian", "--fail-on", "error", "--tag-display-limit", "0", deb)
    print(r.stdout + r.stderr, end="")
    tags = [line for line in r.stdout.splitlines() if line[:2] in ("E:", "W:")]
    errors = [line for line in tags if line.startswith("E:")]
    check(r.returncode == 0 and not errors, "lintian finds no error (%d errors, %d warnings)"
          % (len(errors), len(tags) - len(errors)))
    return fields["Version"]


def say_installed(work):
    """/usr/bin/tiktak-say 12:34 into the test sound server, recorded at its monitor."""
    temp = os.path.join(work, "say")
    os.mkdir(temp)
    recording = os.path.join(work, "say.raw")
    with open(recording, "wb") as out:
        parec = subprocess.Popen(["parec", "-d", "out.monitor", "--raw", "--format=s16le", "--rate=22050",
                                  "--channels=1", "--latency-msec=5"], stdout=out)
        for _ in range(100):  # parec takes a second or two before the first samples arrive
            if os.path.getsize(recording):
                break
            time.sleep(0.05)
        r = run("/usr/bin/tiktak-say", "12:34", env=dict(os.environ, TEMP=temp), timeout=20)
        time.sleep(1)
        parec.terminate()
        parec.wait()
    check(r.returncode == 0 and not r.stderr, "the installed tiktak-say 12:34 exits 0 (%d) %s"
          % (r.returncode, r.stderr.strip()))
    played = np.fromfile(recording, dtype="<i2")
    loud = np.count_nonzero(np.abs(played.astype(np.int32)) > 1000) / 22050
    check(loud > 1.0, "and is heard at the sink (%.2f s of speech)" % loud)
    check(not os.listdir(temp), "and deletes its voice file")


def desktop_entry(path):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    return entry["Desktop Entry"]


def start_installed(work):
    """The installed clock, started as the autostart template says (as a session would), until its
    window maps; the menu entry runs the same program."""
    main = desktop_entry("/usr/share/applications/%s.desktop" % APP_ID)
    command = shutil.which(main["Exec"])
    check(command == "/usr/bin/tiktak", "the menu entry runs %s" % command)
    icon = glob.glob("/usr/share/icons/hicolor/*/apps/%s.png" % main["Icon"])
    check(len(icon) == 6, "its icon is in the hicolor theme in %d sizes" % len(icon))
    autostart = shlex.split(desktop_entry("/usr/share/tiktak/autostart/%s.desktop" % APP_ID)["Exec"])
    autostart[0] = shutil.which(autostart[0]) or autostart[0]
    print("the autostart template runs %s" % autostart)

    xvfb, wm = start_display()  # sets DISPLAY
    config = os.path.join(work, "config")
    env = dict(os.environ, XDG_CONFIG_HOME=config, XDG_STATE_HOME=os.path.join(config, "state"), TEMP=work)
    env.pop("QT_QPA_PLATFORM", None)
    clock = subprocess.Popen(autostart, env=env)
    try:
        started = time.time()
        w = find_window(clock.pid, 15)
        check(w is not None, "the installed clock's window maps (%.0f ms)" % ((time.time() - started) * 1000))
        if w is not None:
            wm_class = xprop("-id", w, "WM_CLASS")
            check('"%s"' % main["StartupWMClass"] in wm_class,
                  "its WM_CLASS matches the entry's StartupWMClass: %s" % wm_class.strip())
        clock.terminate()
        code = exit_code(clock, 10)
        check(code == 0, "it ends in order on SIGTERM (exit code %s)" % code)
        check(os.path.exists(os.path.join(config, "tiktak", "lum_Clock.INI")), "and saves its settings")
    finally:
        end_processes(clock, wm, xvfb)


def main():
    build = os.path.abspath(sys.argv[1])
    cpack = sys.argv[2] if len(sys.argv) > 2 else "cpack"
    work = tempfile.mkdtemp(prefix="tiktak-package.")
    os.chmod(work, 0o755)  # apt reads the package as its own user where it can
    try:
        deb = build_package(build, cpack, work)
        if deb is None:
            return
        version = check_package(deb)
        if os.geteuid() != 0:
            print("SKIP installing, running and removing the package: that needs root")
            sys.exit(77 if not summary() else 1)
        if installed():
            print("note: tiktak was installed before the test; it is replaced and removed")
        check(apt_get("install", deb) == 0 and installed(), "apt-get install %s" % os.path.basename(deb))
        files = [f for f in run("dpkg-query", "-L", "tiktak").stdout.splitlines() if os.path.isfile(f)]
        absent = [p for p in EXPECTED if p not in files]
        check(not absent, "dpkg lists the %d files installed (absent: %s)" % (len(files), absent))
        r = run("/usr/bin/tiktak", "--version")
        check(r.returncode == 0 and r.stdout == "tiktak %s\n" % version, "tiktak --version: %r" % r.stdout)
        say_installed(work)
        start_installed(work)
        check(apt_get("remove", "tiktak") == 0 and not installed(), "apt-get remove tiktak")
        left = [f for f in files if os.path.lexists(f)]
        check(files and not left, "no file of the package is left (%s)" % left)
    finally:
        if os.geteuid() == 0 and installed():
            apt_get("remove", "tiktak")
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
    sys.exit(summary())
