"""When whose speech sounded, for the system tests that measure whether the clock talks over a screen
reader: a null sink recorded with wall-clock times (the clock's own voice goes to a sink of its own,
PULSE_SINK), and the messages speech-dispatcher said, read from its log (level 5), with the client
that sent each and when it began and ended."""
import calendar
import re
import subprocess
import threading
import time

RATE = 22050
WINDOW = 220  # samples: 10 ms
LOUD = 64     # a 10 ms window whose peak reaches this is sound (a null sink's silence is exact zeros)
JOIN = 0.25   # s: sound closer than this to the sound before is the same speech (the pauses between words)


class SinkRecorder:
    """parec on SINK.monitor, each 10 ms window of it timed by the moment it arrived less the
    recorder's latency. Both recorders of a test share that bias, which the overlap of the two does
    not see."""

    def __init__(self, sink, latency_ms=20):
        self.latency = latency_ms / 1000.0
        self.windows = []  # (time, loud)
        self.lock = threading.Lock()
        self.process = subprocess.Popen(["parec", "--device=%s.monitor" % sink, "--raw", "--format=s16le",
                                         "--rate=%d" % RATE, "--channels=1", "--latency-msec=%d" % latency_ms],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        pending = b""
        while True:
            data = self.process.stdout.read1(65536)
            if not data:
                return
            now = time.time() - self.latency
            pending += data
            whole = len(pending) // (2 * WINDOW) * 2 * WINDOW
            chunk, pending = pending[:whole], pending[whole:]
            count = len(chunk) // (2 * WINDOW)
            found = []
            for k in range(count):
                w = memoryview(chunk)[2 * WINDOW * k:2 * WINDOW * (k + 1)].cast("h")
                found.append((now - (count - k) * WINDOW / RATE, max(max(w), -min(w)) >= LOUD))
            with self.lock:
                self.windows.extend(found)

    def intervals(self, start, end):
        """The stretches of sound between the two moments, joined across short pauses."""
        with self.lock:
            loud = [t for t, on in self.windows if on and start <= t < end]
        spans = []
        for t in loud:
            if spans and t - spans[-1][1] <= JOIN:
                spans[-1][1] = t + WINDOW / RATE
            else:
                spans.append([t, t + WINDOW / RATE])
        return [tuple(s) for s in spans]

    def stop(self):
        self.process.terminate()
        self.process.wait()


def total(spans):
    return sum(b - a for a, b in spans)


def overlap(first, second):
    """How long two sets of stretches sound together."""
    return sum(max(0.0, min(b, d) - max(a, c)) for a, b in first for c, d in second)


# [Sun Jan  3 23:28:53 2027 : 170897] speechd:     17:REPLY:|701-1
_STAMP = r"\[(\w+ \w+ +\d+ \d+:\d+:\d+ \d+) : (\d+)\] speechd: +"
_NAME = re.compile(_STAMP + r"(\d+):DATA:\|SET SELF CLIENT_NAME (\S+)", re.IGNORECASE)
_EVENT = re.compile(_STAMP + r"(\d+):REPLY:\|70([0-5])-(\d+)\r?\n")
_QUEUED = re.compile(_STAMP + r"(\d+):REPLY:\|225-(\d+)\r?\n")
_DATA = re.compile(_STAMP + r"(\d+):DATA:\|(.*?)\r?\n\| \(\d+\)", re.DOTALL)


def _moment(stamp, micro):
    # The server's local time: the tests run it in UTC.
    return calendar.timegm(time.strptime(stamp, "%a %b %d %H:%M:%S %Y")) + int(micro) / 1e6


class Message:
    def __init__(self, client, ident, text):
        self.client = client
        self.ident = ident
        self.text = text
        self.begin = self.end = None
        self.cancelled = False

    def __repr__(self):
        return "%s #%s %r %s-%s%s" % (self.client, self.ident, plain(self.text),
                                      "%.2f" % self.begin if self.begin else "?",
                                      "%.2f" % self.end if self.end else "?", " cancelled" if self.cancelled else "")


def spoken_messages(log_path):
    """speech-dispatcher's messages, from its log at level 5, in the order they were queued: the
    client's name (user:program:connection), the text, when it began and ended (or was cancelled)."""
    with open(log_path, encoding="utf-8", errors="replace") as f:
        log = f.read()
    found = []
    for kind, pattern in (("name", _NAME), ("event", _EVENT), ("queued", _QUEUED), ("data", _DATA)):
        found.extend((m.start(), kind, m) for m in pattern.finditer(log))
    found.sort(key=lambda e: e[0])
    names = {}     # fd -> client name, as each client set it
    speaking = {}  # fd -> the lines of the text it is sending (between SPEAK and ".")
    sent = {}      # fd -> the last text it sent whole
    messages = {}
    order = []
    for _, kind, m in found:
        fd = m.group(3)
        if kind == "name":
            names[fd] = m.group(4).strip('"')
        elif kind == "data":
            line = m.group(4)
            if line.strip().upper() == "SPEAK":
                speaking[fd] = []
            elif fd in speaking:
                if line.strip() == ".":
                    sent[fd] = "\n".join(speaking.pop(fd))
                else:
                    speaking[fd].append(line)
        elif kind == "queued":
            message = messages[(fd, m.group(4))] = Message(names.get(fd, "?"), m.group(4), sent.pop(fd, None))
            order.append(message)
        else:
            code, ident = m.group(4), m.group(5)
            message = messages.get((fd, ident))
            if message is None or code not in "123":
                continue
            at = _moment(m.group(1), m.group(2))
            if code == "1":
                message.begin = at
            else:
                message.end = at
                message.cancelled = code == "3"
    return order


def plain(ssml):
    """The words of a <speak> element, without its tags."""
    return " ".join(re.sub(r"<[^>]*>", " ", ssml or "").split())
