#!/usr/bin/python3
"""Checks resources/voice.wav against the slices the clock plays.

    /usr/bin/python3 tests/voice_check.py resources/voice.wav tests/data/voice_refs

Needs numpy (Debian's python3-numpy).  Prints one line per failed check and a
summary; exits 1 if anything failed.

The recording is only ever heard in millisecond slices, joined back to back.
Checked here:
  * format (16-bit mono 22050 Hz) and length;
  * no clipping;
  * speech in every slice the clock plays, silence where it never plays and
    where the slices of two words overlap;
  * quiet slice edges where a slice starts or ends a word (EDGES below);
  * every word the clock builds from slices (тринадцать = три + надцать, часа
    = час + а, минута = минут cut 20 ms short + а, ...) is nearer, by MFCC and
    dynamic time warping, to the same engine's whole word than to each of the
    words it could be mistaken for (CONFUSABLE below).
"""

import os
import sys
import wave

import numpy as np

# The reference words are named as the script that makes them names them.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from make_voice import translit  # noqa: E402

RATE = 22050
LENGTH_MS = 7939

# Slice table: name -> (start ms, end ms).
PIECES = {
    "ноль": (0, 250), "одна": (250, 620), "две": (550, 860),
    "три": (855, 1040), "четыре": (1040, 1590), "четыр": (1040, 1485),
    "пять": (1590, 1800), "шесть": (1800, 2250), "семь": (2250, 2500),
    "восемь": (2500, 2900), "девять": (2900, 3330), "десять": (3320, 3780),
    "одиннадцать": (3780, 4500), "один": (3780, 4120),
    "надцать": (4080, 4520), "двадцать": (4550, 5200), "два": (4550, 4780),
    "дцать": (4780, 5200), "сорок": (5200, 5650), "пятьдесят": (5650, 6250),
    "час": (6250, 6570), "часов": (6250, 6980), "а": (6980, 7100),
    "а-": (6980, 7050), "минут": (7230, 7900), "минут-": (7230, 7880),
    "минуты": (7230, 7939),
}

NEVER_PLAYED = [(4520, 4550), (7100, 7230)]

# Stretches that belong to the slices of two different words (одна/две,
# две/три, девять/десять): neither word may sound there.
SHARED = [(550, 620), (855, 860), (3320, 3330)]
SHARED_DBFS = -40.0

# Which edges of a slice are word edges and must be quiet: (start, end).
# False where the slice is cut inside a word on purpose and the player's
# 3 ms ramps take care of it:
#   четыр   ends at 1485 inside четыре (before "е");
#   один    ends at 4120 inside the "нн" of одиннадцать;
#   надцать starts at 4080, inside that same "н";
#   два     ends at 4780 in the closure of "д" in двадцать, дцать starts there;
#   час     ends at 6570 where "о" of часов begins;
#   а, а-   start at 6980, the second half of часа / минута; а- ends at 7050
#           with "а" still sounding (~20 dB down);
#   минут   ends at 7900 in the start of "ы"; минут- (7880) just after "т".
EDGES = {
    "четыр": (True, False), "один": (True, False), "надцать": (False, True),
    "два": (True, False), "дцать": (False, True), "час": (True, False),
    "а": (False, True), "а-": (False, False), "минут": (True, False),
    "минут-": (True, False),
}

EDGE_MS = 10
EDGE_DB = 30.0          # word edges at least this far below the slice's peak
SILENT_DBFS = -60.0     # never-played stretches
PEAK_DBFS = -0.5
SPEECH_DBFS = -35.0     # RMS of the loudest 50 ms of a slice that is played

# How the clock builds each word from slices, and the reference word it must
# sound like.
UNITS = {
    "один": ["один"], "два": ["два"], "четыре": ["четыре"],
    "одиннадцать": ["одиннадцать"], "двенадцать": ["две", "надцать"],
    "тринадцать": ["три", "надцать"], "четырнадцать": ["четыр", "надцать"],
    "пятнадцать": ["пять", "надцать"], "шестнадцать": ["шесть", "надцать"],
    "семнадцать": ["семь", "надцать"], "восемнадцать": ["восемь", "надцать"],
    "девятнадцать": ["девять", "надцать"], "двадцать": ["двадцать"],
    "тридцать": ["три", "дцать"], "час": ["час"], "часа": ["час", "а"],
    "часов": ["часов"], "минута": ["минут-", "а-"], "минуты": ["минуты"],
}

TEENS = ["одиннадцать", "двенадцать", "тринадцать", "четырнадцать",
         "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать",
         "девятнадцать"]

# Words each unit could be mistaken for.  минут/минуты differ by 39 ms of
# "ы" and are not told apart by this comparison.
CONFUSABLE = {
    "один": ["два", "одна", "минут"],
    "два": ["две", "три", "один", "двадцать"],
    "четыре": ["четырнадцать", "три", "пять"],
    "двадцать": ["тридцать", "двенадцать", "два"],
    "тридцать": ["двадцать", "тринадцать", "три"],
    "час": ["часа", "часов", "пять"],
    "часа": ["часов", "час"],
    "часов": ["часа", "час"],
    "минута": ["минуты", "минут"],
    "минуты": ["минута"],
}
for _t in TEENS:
    CONFUSABLE[_t] = [w for w in TEENS if w != _t]
CONFUSABLE["двенадцать"] += ["двадцать", "две"]
CONFUSABLE["тринадцать"] += ["тридцать", "три"]
CONFUSABLE["четырнадцать"] += ["четыре"]
CONFUSABLE["пятнадцать"] += ["пять"]

def read_wav(path):
    with wave.open(path, "rb") as w:
        fmt = (w.getsampwidth(), w.getnchannels(), w.getframerate())
        pcm = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    return pcm, fmt


def db(v):
    return 20 * np.log10(max(v, 1e-10))


def rms(x):
    return float(np.sqrt(np.mean(np.square(x)))) if len(x) else 0.0


def window_rms(x, n):
    """RMS of every n-sample window (hop n/2)."""
    if len(x) < n:
        return np.array([rms(x)])
    return np.array([rms(x[i:i + n]) for i in range(0, len(x) - n + 1,
                                                     max(1, n // 2))])


def piece(x, name):
    a, b = PIECES[name]
    return x[a * RATE // 1000:b * RATE // 1000]


def play(x, names):
    """Slices joined back to back, as the clock plays them."""
    return np.concatenate([piece(x, n) for n in names])


# ------------------------------------------------------------ MFCC and DTW

def mel(f):
    return 2595.0 * np.log10(1.0 + f / 700.0)


def mfcc(x, rate, n_mels=26, n_ceps=13):
    """MFCC rows every 10 ms over 25 ms Hamming windows; mel bands 100-7600 Hz
    so 16 kHz and 22050 Hz signals give comparable features.  c1.. have their
    mean removed (the channel does not count); c0, the level, is taken
    relative to the word's loudest frame and weighted down, so the loudness
    contour counts a little (a final vowel against a final stop) but the
    overall level not at all."""
    x = x.astype(np.float64)
    # drop the silence around the word
    env = window_rms(x, int(0.01 * rate))
    loud = np.nonzero(env > env.max() * 10 ** (-40 / 20))[0]
    hop = max(1, int(0.01 * rate) // 2)
    x = x[loud[0] * hop:loud[-1] * hop + int(0.01 * rate)]
    x = np.append(x[0], x[1:] - 0.97 * x[:-1])
    win, step = int(0.025 * rate), int(0.010 * rate)
    nfft = 1 << (win - 1).bit_length()
    n = 1 + max(0, (len(x) - win) // step)
    frames = np.stack([x[i * step:i * step + win] for i in range(n)])
    spec = np.abs(np.fft.rfft(frames * np.hamming(win), nfft)) ** 2
    freqs = np.arange(spec.shape[1]) * rate / nfft
    edges = 700.0 * (10 ** (np.linspace(mel(100.0), mel(7600.0),
                                        n_mels + 2) / 2595.0) - 1.0)
    bank = np.zeros((n_mels, len(freqs)))
    for m in range(n_mels):
        lo, mid, hi = edges[m:m + 3]
        up = (freqs - lo) / (mid - lo)
        down = (hi - freqs) / (hi - mid)
        bank[m] = np.maximum(0.0, np.minimum(up, down))
    logmel = np.log(spec @ bank.T + 1e-8)
    k = np.arange(n_mels)
    dct = np.cos(np.pi / n_mels * (k[None, :] + 0.5) * np.arange(n_ceps)[:, None])
    c = logmel @ dct.T
    c[:, 1:] -= c[:, 1:].mean(axis=0)
    c[:, 0] = 0.3 * (c[:, 0] - c[:, 0].max())
    return c


def dtw(a, b):
    """Cost of the cheapest warping path, per step of the path."""
    cost = np.sqrt(((a[:, None, :] - b[None, :, :]) ** 2).sum(axis=2))
    n, m = cost.shape
    acc = np.full((n + 1, m + 1), np.inf)
    steps = np.zeros((n + 1, m + 1))
    acc[0, 0] = 0.0
    for i in range(1, n + 1):
        row_prev, row = acc[i - 1], acc[i]
        for j in range(1, m + 1):
            c = cost[i - 1, j - 1]
            d, l, u = row_prev[j - 1], row[j - 1], row_prev[j]
            if d <= l and d <= u:
                row[j] = d + 2 * c
                steps[i, j] = steps[i - 1, j - 1] + 2
            elif l <= u:
                row[j] = l + c
                steps[i, j] = steps[i, j - 1] + 1
            else:
                row[j] = u + c
                steps[i, j] = steps[i - 1, j] + 1
    return acc[n, m] / steps[n, m]


# ------------------------------------------------------------------ checks

def main():
    if len(sys.argv) != 3:
        sys.exit("usage: voice_check.py VOICE.wav REFS_DIR")
    voice_path, refs_dir = sys.argv[1], sys.argv[2]
    failures, passed = [], 0

    def check(ok, message):
        nonlocal passed
        if ok:
            passed += 1
        else:
            failures.append(message)
            print("FAIL: " + message)

    pcm, (width, channels, rate) = read_wav(voice_path)
    check((width, channels, rate) == (2, 1, RATE),
          "format is %d-bit, %d channel(s), %d Hz; want 16-bit mono %d Hz"
          % (8 * width, channels, rate, RATE))
    if (width, channels, rate) != (2, 1, RATE):
        sys.exit("%d check(s) failed" % len(failures))
    need = int(round(LENGTH_MS * RATE / 1000.0))      # 175055
    check(need <= len(pcm) <= need + RATE // 100,
          "length %d samples (%.1f ms); want %d to %d"
          % (len(pcm), len(pcm) * 1000.0 / RATE, need, need + RATE // 100))
    x = pcm.astype(np.float64) / 32768.0
    x = np.concatenate([x, np.zeros(max(0, need - len(x)))])

    peak = float(np.abs(pcm.astype(np.int32)).max())
    check(peak < 32767 and db(peak / 32768.0) <= PEAK_DBFS,
          "peak %.0f (%.2f dBFS): clipped or above %.1f dBFS"
          % (peak, db(peak / 32768.0), PEAK_DBFS))

    for a, b in NEVER_PLAYED:
        s = x[a * RATE // 1000:b * RATE // 1000]
        level = db(float(np.abs(s).max()) if len(s) else 0.0)
        check(level < SILENT_DBFS, "%d-%d ms is never played but peaks at "
              "%.1f dBFS (want below %.0f)" % (a, b, level, SILENT_DBFS))

    for a, b in SHARED:
        s = x[a * RATE // 1000:b * RATE // 1000]
        level = db(float(np.abs(s).max()))
        check(level < SHARED_DBFS, "%d-%d ms is played in two words' slices "
              "but peaks at %.1f dBFS (want below %.0f)"
              % (a, b, level, SHARED_DBFS))

    n_edge = EDGE_MS * RATE // 1000
    for name, (a, b) in PIECES.items():
        s = piece(x, name)
        top = float(window_rms(s, n_edge).max())
        loudest = db(float(window_rms(s, RATE // 20).max()))
        check(loudest > SPEECH_DBFS, "%s (%d-%d ms) holds no speech: loudest "
              "50 ms at %.1f dBFS" % (name, a, b, loudest))
        quiet_start, quiet_end = EDGES.get(name, (True, True))
        for side, wanted, edge in (("first", quiet_start, s[:n_edge]),
                                   ("last", quiet_end, s[-n_edge:])):
            if not wanted:
                continue
            drop = db(top) - db(rms(edge))
            check(drop >= EDGE_DB, "%s (%d-%d ms): %s %d ms only %.1f dB "
                  "below the slice's peak (want %.0f)"
                  % (name, a, b, side, EDGE_MS, drop, EDGE_DB))

    feats = {}

    def ref(word):
        if word not in feats:
            path = os.path.join(refs_dir, translit(word) + ".wav")
            try:
                r, (w, c, rr) = read_wav(path)
            except (OSError, EOFError, wave.Error) as e:
                feats[word] = None
                check(False, "reference %s: %s" % (path, e))
                return None
            check((w, c) == (2, 1), "reference %s is not 16-bit mono" % path)
            feats[word] = mfcc(r, rr)
        return feats[word]

    margins = []
    for word, names in UNITS.items():
        f = mfcc(play(x, names), RATE)
        if ref(word) is None:
            continue
        own = dtw(f, ref(word))
        for other in CONFUSABLE[word]:
            if ref(other) is None:
                continue
            d = dtw(f, ref(other))
            margins.append((d - own, word, other))
            check(own < d, "%s (%s) sounds nearer to %s (%.2f) than to itself "
                  "(%.2f)" % (word, " + ".join(names), other, d, own))
    if margins:
        worst = min(margins)
        print("nearest confusion: %s vs %s, margin %.2f"
              % (worst[1], worst[2], worst[0]))

    print("%d checks passed, %d failed" % (passed, len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
