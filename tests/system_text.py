#!/usr/bin/python3
"""Every text of the real program that a screen reader can query answers at once and whole, read
over AT-SPI as Orca reads it, on a real X server with a window manager (Xvfb + openbox) and the
desktop's accessibility bus: the alarm editor's message field with texts typed into it that end in
a letter, a digit, a stop and a space, and an empty one; its time field, its year field and its
labels; the options dialog's two quiet-hours fields and its label; the clock's LED readout.

For each text, every boundary type (character, word, sentence and line, start and end) at the
offsets -1, 0, the middle, the length and past it, through getTextAtOffset, getTextBeforeOffset and
getTextAfterOffset, and the attribute run at each of these offsets (getAttributeRun,
getAttributes, getDefaultAttributes): each answer within 100 ms, and right (AT-SPI's "start"
units: the word at the end of "abc" is "abc", 0 to 3; one attribute run over the whole text, so
that Orca reads it to its last character). Each batch of questions runs in a process of its own
with a time limit, so that a clock that stops answering (Qt 6.4's own line edit loops for ever in
QTextBoundaryFinder when asked for the word at the end of "abc") fails the test instead of hanging
it; the clock's CPU time then tells whether it spins. The box still tells what is typed and where
its cursor goes (text-changed and text-caret-moved events), and the clock still ends on SIGTERM
afterwards, in order.

    tests/with-pulse.sh /usr/bin/python3 tests/system_text.py BUILD_DIR/tiktak
"""
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from xdesktop import check, find_window, start_accessibility_bus, start_display, stop_accessibility_bus, summary, \
    xdotool

ALARMS = ("[Global Options]\nAlarmCount=1\n"
          "[Alarm1]\nMessage=Планёрка\nTime=17:53\nPlaySound=0\nRecurring=8\nDate=21.12.2026\n")
# AT-SPI's boundary types; Qt answers each start and end type as one.
BOUNDARIES = {0: "char", 1: "word start", 2: "word end", 3: "sentence start", 4: "sentence end",
              5: "line start", 6: "line end"}
KINDS = {0: "char", 1: "word", 2: "word", 3: "sentence", 4: "sentence", 5: "line", 6: "line"}
QUESTIONS = ("at", "before", "after")
LIMIT_MS = 100    # each answer
BATCH_LIMIT = 20  # seconds for a whole batch of questions, in its own process
SCRIPT = os.path.abspath(__file__)
# The windows, by their accessible names, and the message field.
CLOCK = r"Тиктаковорчалька, .*"
LIST = "Будильники"
EDITOR = "Добавить/Изменить"
OPTIONS = "Настройки"
MESSAGE = EDITOR + "|text|Ваше сообщение"


# -- The expected answers: AT-SPI's "start" units, written out from their definition --------------

def unit_starts(text, kind):
    """The units' starts, the first 0 and the last the length; and whether an empty unit lies at
    the length (a character's place at the end; the one unit of an empty text)."""
    n = len(text)
    if n == 0:
        return [0], True
    if kind == "char":
        return list(range(n + 1)), True
    if kind == "word":  # a word starts at a letter or digit after anything else
        inner = [i for i in range(1, n) if text[i].isalnum() and not text[i - 1].isalnum()]
    elif kind == "sentence":  # after a stop and its blanks, before a capital
        inner = [m.end() for m in re.finditer(r"[.!?]+\s+(?=[A-ZА-ЯЁ])", text)]
    else:  # one line: the texts here have no line break
        inner = []
    return [0] + inner + [n], False


def expected(text, question, kind, offset):
    """(unit, start, end) as TextBoundary gives them."""
    n = len(text)
    if offset == -1:
        offset = n
    if offset < 0 or offset > n:
        return "", -1, -1
    starts, empty_last = unit_starts(text, kind)
    count = len(starts) - 1

    def unit(k):
        first, last = (starts[k], starts[k + 1]) if k < count else (n, n)
        return text[first:last], first, last

    if offset == n:
        k = count if empty_last else count - 1
    else:
        k = max(i for i in range(count) if starts[i] <= offset)
    if question == "at":
        return unit(k)
    if question == "before":
        first = unit(k)[1]
        return unit(k - 1) if k > 0 else ("", first, first)
    return unit(k + 1) if k + 1 < count else ("", n, n)


def offsets(text, caret=None):
    """-1, 0, the middle, the length and past it, and the cursor's offset."""
    n = len(text)
    return sorted({-1, 0, n // 2, n, n + 1} | ({caret} if isinstance(caret, int) and caret >= 0 else set()))


# -- The child processes: one batch of questions, or the events of a while -----------------------

def application(pyatspi, pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def locate(pyatspi, pid, path):
    """The first object at the path "WINDOW|ROLE|NAME" (the window's and the object's names as
    regular expressions, blanks around them left out), depth first."""
    window, role, name = path.split("|")
    for top in application(pyatspi, pid) or []:
        if top is not None and re.fullmatch(window, top.name.strip()):
            found = find(top, role, name)
            if found is not None:
                return found
    return None


def find(node, role, name, depth=0):
    if node is None or depth > 14:
        return None
    for child in node:
        if child is None:
            continue
        if child.getRoleName() == role and re.fullmatch(name, child.name.strip()):
            return child
        found = find(child, role, name, depth + 1)
        if found is not None:
            return found
    return None


def timed(call, *args):
    start = time.perf_counter()
    try:
        result = call(*args)
    except Exception as e:  # a call that timed out or failed on the bus
        result = "error: %s" % e
    return result, (time.perf_counter() - start) * 1000


def ask_batch(pid, path):
    """Every question about the first object at the path: printed as JSON."""
    import pyatspi
    out = {"found": False}
    obj = locate(pyatspi, pid, path)
    if obj is None:
        print(json.dumps(out))
        return
    out.update(found=True, name=obj.name)
    try:
        text = obj.queryText()
    except NotImplementedError:
        out["text_interface"] = False
        print(json.dumps(out, ensure_ascii=False))
        return
    (out["text"], out["text_ms"]) = timed(text.getText, 0, -1)
    (out["count"], out["count_ms"]) = timed(lambda: text.characterCount)
    (out["caret"], out["caret_ms"]) = timed(lambda: text.caretOffset)
    shown = out["text"] if isinstance(out["text"], str) else ""
    answers = []
    for question, call in (("at", text.getTextAtOffset), ("before", text.getTextBeforeOffset),
                           ("after", text.getTextAfterOffset)):
        for boundary in BOUNDARIES:
            for offset in offsets(shown, out["caret"]):
                result, ms = timed(call, offset, boundary)
                answers.append([question, boundary, offset, list(result) if not isinstance(result, str) else result, ms])
    out["answers"] = answers
    runs = []
    for offset in offsets(shown):
        run, ms = timed(text.getAttributeRun, offset, False)
        attrs, ms2 = timed(text.getAttributes, offset)
        runs.append([offset, list(run) if not isinstance(run, str) else run, ms,
                     list(attrs) if not isinstance(attrs, str) else attrs, ms2])
    out["runs"] = runs
    (out["defaults"], out["defaults_ms"]) = timed(text.getDefaultAttributes)
    # What Orca makes of the runs when it reads the text (getAllTextAttributesForObject, then the
    # ranges of one language merged): where its reading ends.
    read_to, offset, started = 0, 0, time.perf_counter()
    while offset < len(shown) and time.perf_counter() - started < 5:
        run, _ = timed(text.getAttributeRun, offset, True)
        if isinstance(run, str):
            break
        read_to = max(read_to, run[2])
        offset = max(run[2], offset + 1)
    out["orca_reads_to"] = read_to
    print(json.dumps(out, ensure_ascii=False))


def listen(pid, seconds):
    """The clock's text events for a while, one JSON line each, after a line "ready"."""
    import pyatspi
    from gi.repository import GLib

    def heard(event):
        try:
            if event.source is None or event.source.get_process_id() != pid:
                return
            data = event.any_data if isinstance(event.any_data, str) else None
            print(json.dumps([event.type, event.detail1, event.detail2, data, event.source.name], ensure_ascii=False),
                  flush=True)
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(heard, "object:text-changed", "object:text-caret-moved")
    # The bridge hears of the listener over the registry: give it a moment before the keys.
    GLib.timeout_add(700, lambda: print("ready", flush=True) and False)
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() and False)
    pyatspi.Registry.start()


# -- The test -----------------------------------------------------------------------------------

class Clock:
    def __init__(self, binary, folder):
        env = dict(os.environ, XDG_CONFIG_HOME=folder, XDG_STATE_HOME=os.path.join(folder, "state"), TEMP=folder,
                   TZ="UTC", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   ASAN_OPTIONS="verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", ""))
        env.pop("QT_QPA_PLATFORM", None)
        self.process = subprocess.Popen([binary], env=env)
        self.pid = self.process.pid
        self.hung = False

    def cpu_seconds(self):
        """The user and system time the clock has used so far."""
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def busy(self, seconds=2.0):
        """The share of one core the clock used over the next seconds."""
        before, start = self.cpu_seconds(), time.time()
        time.sleep(seconds)
        return (self.cpu_seconds() - before) / (time.time() - start)


def run_child(args, timeout):
    """A child process of this script: its output, or None when it had not ended in time."""
    child = subprocess.Popen([sys.executable, SCRIPT] + args, stdout=subprocess.PIPE, text=True)
    try:
        out, _ = child.communicate(timeout=timeout)
        return out
    except subprocess.TimeoutExpired:
        child.kill()
        child.communicate()
        return None


def ask(clock, path):
    """Every question about the object, in a child with a time limit; None when the clock hung."""
    if clock.hung:
        return None
    started = time.time()
    out = run_child(["--ask", str(clock.pid), path], BATCH_LIMIT)
    if out is None:
        clock.hung = True
        busy = clock.busy()
        check(False, "%s: no answer within %d s: the clock stopped answering (%.0f %% of a core busy since)"
              % (path, BATCH_LIMIT, 100 * busy))
        return None
    result = json.loads(out.strip().splitlines()[-1])
    result["seconds"] = time.time() - started
    return result


def verify(clock, path, text, what):
    """Asks everything about the object and checks each answer's time and value against `text`."""
    result = ask(clock, path)
    if result is None:
        return False
    if not result["found"]:
        check(False, "%s: %s is in the tree" % (what, path))
        return False
    if result.get("text_interface") is False:
        check(False, "%s: it has a text interface" % what)
        return False
    shown = result["text"]
    check(shown == text and result["count"] == len(text),
          "%s: the text is %r, %s characters" % (what, shown, result["count"]))
    slow, wrong, errors = [], [], []
    for question, boundary, offset, answer, ms in result["answers"]:
        where = "%s %s %d" % (question, BOUNDARIES[boundary], offset)
        if isinstance(answer, str):
            errors.append("%s: %s" % (where, answer))
            continue
        if ms > LIMIT_MS:
            slow.append("%s: %.0f ms" % (where, ms))
        want = expected(text, question, KINDS[boundary], offset)
        if tuple(answer) != want:
            wrong.append("%s: %r %d..%d, not %r %d..%d" % ((where,) + tuple(answer) + want))
    n = len(text)
    for offset, run, ms, attrs, ms2 in result["runs"]:
        where = "attribute run at %d" % offset
        if isinstance(run, str) or isinstance(attrs, str):
            errors.append("%s: %s" % (where, run if isinstance(run, str) else attrs))
            continue
        if max(ms, ms2) > LIMIT_MS:
            slow.append("%s: %.0f ms" % (where, max(ms, ms2)))
        want = (0, n) if -1 <= offset <= n else (-1, -1)
        if (run[1], run[2]) != want or (attrs[1], attrs[2]) != want:
            wrong.append("%s: %d..%d (getAttributes %d..%d), not %d..%d" % ((where, run[1], run[2], attrs[1], attrs[2])
                                                                           + want))
        if want[0] == 0 and n > 0 and not any(a.startswith("family-name:") for a in run[0]):
            wrong.append("%s: no font in %r" % (where, run[0]))
    for key in ("text_ms", "count_ms", "caret_ms", "defaults_ms"):
        if result[key] > LIMIT_MS:
            slow.append("%s: %.0f ms" % (key, result[key]))
    count = len(result["answers"]) + 2 * len(result["runs"]) + 4
    check(not errors, "%s: all %d questions answered%s" % (what, count, "" if not errors else ": " + "; ".join(errors[:5])))
    check(not slow, "%s: each answer within %d ms (the slowest %.1f ms)%s"
          % (what, LIMIT_MS, max([a[4] for a in result["answers"]] + [r[2] for r in result["runs"]] or [0]),
             "" if not slow else ": " + "; ".join(slow[:5])))
    check(not wrong, "%s: every unit and attribute run right%s"
          % (what, "" if not wrong else " (%d wrong): %s" % (len(wrong), "; ".join(wrong[:6]))))
    check(result["orca_reads_to"] == n, "%s: Orca's attribute runs reach the text's end (%d of %d)"
          % (what, result["orca_reads_to"], n))
    return result


def word_at(result, offset):
    for question, boundary, at, answer, _ in result["answers"]:
        if question == "at" and boundary == 1 and at == offset:
            return tuple(answer)
    return None


def wait_for_window(name, timeout):
    end = time.time() + timeout
    while time.time() < end:
        found = xdotool("search", "--onlyvisible", "--name", name).split()
        if found:
            return found[0]
        time.sleep(0.05)
    return None


def press(clock, path):
    """Presses a button over AT-SPI, in a child with a time limit."""
    if clock.hung:
        return False
    out = run_child(["--press", str(clock.pid), path], 15)
    if out is not None and out.strip() != "pressed":
        print("pressing %s: %s" % (path, out.strip()))
    return out is not None and out.strip() == "pressed"


def extents_in_child(pid, path):
    import pyatspi
    obj = locate(pyatspi, pid, path)
    if obj is not None:
        print("%d %d %d %d" % tuple(obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)))


def click(clock, path):
    """Clicks the middle of an object found over AT-SPI, as a user does."""
    if clock.hung:
        return False
    out = run_child(["--extents", str(clock.pid), path], 15)
    if not out or len(out.split()) != 4:
        return False
    x, y, w, h = map(int, out.split())
    xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
    time.sleep(0.3)
    return True


def text_in_child(pid, path):
    import pyatspi
    obj = locate(pyatspi, pid, path)
    if obj is not None:
        print(obj.queryText().getText(0, -1))


def press_in_child(pid, path):
    import pyatspi
    obj = locate(pyatspi, pid, path)
    if obj is None:
        print("missing")
        return
    action = obj.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click"):
            action.doAction(i)
            print("pressed")
            return
    print("no press action: %s" % [action.getName(i) for i in range(action.nActions)])


def type_message(clock, editor, text):
    """Selects the message field's text and types `text` over it, as a user does. xdotool types a
    letter that the keyboard map lacks through a key it maps for it, and now and then one is lost
    when the next takes the same key too soon: what the field got is read back, and typed again."""
    for attempt in range(3):
        xdotool("windowactivate", "--sync", editor)
        xdotool("key", "--clearmodifiers", "ctrl+a")
        if text:
            xdotool("type", "--delay", str(60 + 60 * attempt), text)
        else:
            xdotool("key", "BackSpace")
        time.sleep(0.3)
        out = run_child(["--text", str(clock.pid), MESSAGE], 15)
        if out is None or out.rstrip("\n") == text:
            return


def main():
    binary = os.path.abspath(sys.argv[1])
    xvfb, wm = start_display()
    a11y = start_accessibility_bus()
    folder = tempfile.mkdtemp()
    os.makedirs(os.path.join(folder, "tiktak"))
    with open(os.path.join(folder, "tiktak", "Alarms.ini"), "w") as f:
        f.write(ALARMS)
    with open(os.path.join(folder, "tiktak", "lum_Clock.INI"), "w") as f:
        f.write("[Posit_Form]\nleft=100\nTop=50\n[Quiet]\nOn=1\nFrom=23:00\nTo=07:00\n")
    clock = Clock(binary, folder)
    try:
        check(find_window(clock.pid, 15) is not None, "the clock maps")
        time.sleep(1)
        # The clock's own readout, whose name and text are the time.
        led = ask(clock, CLOCK + r"|label|\d\d:\d\d")
        check(led is not None and led["found"] and "text" in led, "the LED readout has a text")
        if led is not None and "text" in led:
            verify(clock, CLOCK + "|label|" + led["text"], led["text"], "the LED readout")

        # The editor on the alarm: its message, time, year and labels.
        subprocess.run(["gdbus", "call", "--session", "--dest", "io.github.tiktak_clock.tiktak", "--object-path",
                        "/io/github/tiktak_clock/tiktak", "--method", "org.freedesktop.Application.ActivateAction",
                        "alarms", "[]", "{}"], capture_output=True, timeout=10)
        check(wait_for_window("Будильники", 5) is not None, "the alarm list opens")
        time.sleep(0.5)
        check(click(clock, LIST + "|check box|17:53, Планёрка.*"), "the alarm's line is clicked")
        check(press(clock, LIST + "|push button|Изменить данные"), "the edit button is pressed over AT-SPI")
        editor = wait_for_window("Добавить/Изменить", 5)
        check(editor is not None, "the editor opens")
        if editor is None:
            return
        time.sleep(0.5)
        verify(clock, MESSAGE, "Планёрка", "the message «Планёрка»")
        time_field = verify(clock, EDITOR + "|text|Время", "17:53", "the time «17:53»")
        if time_field:
            check(word_at(time_field, 5) == ("53", 3, 5), "the word at the end of the time is the minutes, «53»")
        verify(clock, EDITOR + "|spin button|Год", "2026", "the year «2026»")
        # The month list reads the alarm's month, a word that ends in a letter.
        verify(clock, EDITOR + "|combo box|Месяц", "Декабрь", "the month list «Декабрь»")
        verify(clock, EDITOR + "|label|Сообщение", "Сообщение", "the label «Сообщение»")
        verify(clock, EDITOR + "|label|Время", "Время", "the label «Время»")

        # Texts typed into the message field, ending in a letter, a digit, a stop and a space, and none.
        for text in ("abc", "Сообщение", "22:30", "Чай. Кофе.", "ab cd ", ""):
            if clock.hung:
                break
            type_message(clock, editor, text)
            result = verify(clock, MESSAGE, text, "the message typed as %r" % text)
            if result and text == "abc":
                check(word_at(result, 3) == ("abc", 0, 3), "the word at the end of «abc» is «abc», 0 to 3")

        # The minutes being edited: the cursor in them, the word there is the minutes, whole.
        if not clock.hung:
            xdotool("windowactivate", "--sync", editor)
            xdotool("key", "Tab")
            time.sleep(0.5)
            xdotool("key", "End")
            xdotool("key", "Left")
            time.sleep(0.3)
            minutes = verify(clock, EDITOR + "|text|Время", "17:53", "the time with its cursor in the minutes")
            if minutes:
                caret = minutes["caret"]
                check(caret in (3, 4), "the time field's cursor is in the minutes (at %s)" % caret)
                check(word_at(minutes, caret) == ("53", 3, 5), "the word at the cursor is the minutes, «53», whole")

        # What the box tells as it is edited: each insert and removal, and the cursor.
        if not clock.hung:
            xdotool("windowactivate", "--sync", editor)
            xdotool("key", "shift+Tab")
            time.sleep(0.3)
            type_message(clock, editor, "")
            listener = subprocess.Popen([sys.executable, SCRIPT, "--listen", str(clock.pid), "6"],
                                        stdout=subprocess.PIPE, text=True)
            ready = listener.stdout.readline().strip() == "ready"
            xdotool("type", "--delay", "50", "ab")
            xdotool("key", "BackSpace")
            try:
                out, _ = listener.communicate(timeout=15)
            except subprocess.TimeoutExpired:
                listener.kill()
                out, _ = listener.communicate()
            events = [json.loads(line) for line in out.splitlines() if line.startswith("[")]
            told = [(e[0], e[1], e[3]) if e[0].startswith("object:text-changed") else (e[0], e[1])
                    for e in events if e[4] == "Ваше сообщение"]
            want = [("object:text-changed:insert", 0, "a"), ("object:text-caret-moved", 1),
                    ("object:text-changed:insert", 1, "b"), ("object:text-caret-moved", 2),
                    ("object:text-changed:delete", 1, "b"), ("object:text-caret-moved", 1)]
            check(ready and told == want, "typing «ab» and a backspace tells the inserts, the removal and the "
                  "cursor: %s" % told)
            result = ask(clock, MESSAGE)
            check(result is not None and result["text"] == "a" and result["caret"] == 1,
                  "the message then reads «a», the cursor after it")

        # The options dialog: the quiet hours' two fields and the label between them.
        if not clock.hung:
            check(press(clock, EDITOR + "|push button|Отмена"), "the editor's Cancel is pressed")
            time.sleep(0.5)
            check(press(clock, LIST + "|push button|Закрыть"), "the alarm list's close button is pressed")
            time.sleep(0.5)
            check(press(clock, CLOCK + "|push button|Настройка"), "the clock's options button is pressed")
            options = wait_for_window("Настройки", 5)
            check(options is not None, "the options dialog opens")
            time.sleep(0.5)
            verify(clock, OPTIONS + "|text|Молчать с", "23:00", "the quiet hours' «from» field")
            verify(clock, OPTIONS + "|text|Молчать до", "07:00", "the quiet hours' «until» field")
            verify(clock, OPTIONS + "|label|до", "до", "the label «до»")
            if options:
                xdotool("windowactivate", "--sync", options)
                xdotool("key", "Escape")
                time.sleep(0.5)

        # Whatever was asked, SIGTERM still ends the clock, in order.
        clock.process.send_signal(signal.SIGTERM)
        try:
            code = clock.process.wait(10)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, "the clock ends on SIGTERM (exit code %s)" % ("none within 10 s" if code is None else code))
    finally:
        if clock.process.poll() is None:
            clock.process.kill()
            clock.process.wait()
        stop_accessibility_bus(a11y)
        for p in (wm, xvfb):
            p.kill()
            p.wait()


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--ask":
        ask_batch(int(sys.argv[2]), sys.argv[3])
    elif len(sys.argv) > 1 and sys.argv[1] == "--text":
        text_in_child(int(sys.argv[2]), sys.argv[3])
    elif len(sys.argv) > 1 and sys.argv[1] == "--extents":
        extents_in_child(int(sys.argv[2]), sys.argv[3])
    elif len(sys.argv) > 1 and sys.argv[1] == "--press":
        press_in_child(int(sys.argv[2]), sys.argv[3])
    elif len(sys.argv) > 1 and sys.argv[1] == "--listen":
        listen(int(sys.argv[2]), float(sys.argv[3]))
    else:
        main()
        sys.exit(summary())
