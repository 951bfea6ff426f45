#!/usr/bin/python3
"""Build resources/voice.wav (and the test's reference words) from a Russian
voice, with sox for resampling, time-stretching and fades.  Run through
tools/make_voice.sh, which installs what this needs.

    /usr/bin/python3 tools/make_voice.py [--voice VOICE] OUT.wav REFS_DIR

VOICE is the engine and its voice:
    festival    Festival's msu_ru_nsh_clunits (unit selection; the default)
    espeak-ng   espeak-ng's Russian voice (formant synthesis)

The clock plays millisecond slices of the recording; the table below says where
every word sits.  Each word is cut out of a short phrase (a word said alone is
long and sentence-final), squeezed with `tempo` only when it would not fit its
slot, and placed so that the first half of a compound ends where the second half
begins.  Output is 16-bit mono 22050 Hz, identical byte for byte on every run
(sox -D: no dither; nothing random).
"""

import argparse
import ctypes
import os
import subprocess
import tempfile
import wave

import numpy as np

SR = 22050
LENGTH_MS = 7939
VOICES = ("festival", "espeak-ng")

# Phrases the words are cut from.  Context matters: "пять" said before
# "часов" is shorter than "пять" said alone, and the split words come out of
# whole words so that their stress and joins stay right.
PHRASES = {
    "nol": "ноль минут",
    "odna": "одна минута",
    "dve": "сорок две минуты",
    "tri": "три минуты",
    "chetyre": "четыре часа",
    "pyat": "пять нот",
    "shest": "шесть минут",
    "sem": "семь часов",
    "vosem": "ровно восемь",
    "devyat": "девять часов",
    "desyat": "ровно десять",
    "odinnadtsat": "одиннадцать минут",
    "trinadtsat": "тринадцать минут",
    "dvadtsat": "ровно двадцать",
    "sorok": "сорок минут",
    "pyatdesyat": "пятьдесят часов",
    "chasov": "ноль часов",
    "chasa": "три часа",
    "minuta": "одна минута",
    "minuty": "две минуты",
}

# Phrases another voice says better for the slot (its words fit with less
# squeeze).
PHRASES_OF_VOICE = {"espeak-ng": {"dvadtsat": "двадцать два часа"}}

# Words whose first consonant is cut to this many milliseconds before the
# vowel, by voice: Festival's "д'" of девять lasts 150 ms and starts with a
# hiss that is heard as "с" before it.
ONSET_MS = {"festival": {"devyat": 65}, "espeak-ng": {}}

# Whole words for tests/voice_check.py: every compound the clock plays and the
# words it could be mistaken for.
REF_WORDS = [
    "один", "одна", "два", "две", "три", "четыре", "пять", "одиннадцать",
    "двенадцать", "тринадцать", "четырнадцать", "пятнадцать", "шестнадцать",
    "семнадцать", "восемнадцать", "девятнадцать", "двадцать", "тридцать",
    "час", "часа", "часов", "минут", "минута", "минуты",
]

TRANSLIT = dict(zip("абвгдеёжзийклмнопрстуфхцчшщъыьэюя",
                    ["a", "b", "v", "g", "d", "e", "e", "zh", "z", "i", "j",
                     "k", "l", "m", "n", "o", "p", "r", "s", "t", "u", "f",
                     "h", "ts", "ch", "sh", "sch", "", "y", "", "e", "yu",
                     "ya"]))


def translit(word):
    return "".join(TRANSLIT[c] for c in word)


def ms(t):
    """Milliseconds to samples at SR."""
    return int(round(t * SR / 1000.0))


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)


def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2 and w.getnchannels() == 1
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        return data.astype(np.float64) / 32768.0, w.getframerate()


def write_wav(path, x, rate):
    pcm = np.clip(np.round(x * 32768.0), -32767, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm.tobytes())


class Work:
    """Temporary files for sox round trips."""

    def __init__(self, path):
        self.path = path
        self.n = 0

    def sox(self, x, effects, rate=SR):
        self.n += 1
        a = os.path.join(self.path, "in%d.wav" % self.n)
        b = os.path.join(self.path, "out%d.wav" % self.n)
        write_wav(a, x, rate)
        run(["sox", "-D", "-V1", a, b] + effects)
        y, _ = read_wav(b)
        return y


# ---------------------------------------------------------------- synthesis

def synthesis_items(voice):
    items = dict(PHRASES, **PHRASES_OF_VOICE.get(voice, {}))
    for w in REF_WORDS:
        items["ref_" + translit(w)] = w
    return items


def synthesize(voice, tmp):
    """Every phrase and reference word, said by the voice.  Returns
    {key: (samples at SR, [(start_s, end_s, phone, word), ...])}: the
    segments named as Festival names its phones ("c" for ц, "n", "o", ...)
    and by the word they belong to."""
    if voice == "espeak-ng":
        return synthesize_espeak(tmp)
    return synthesize_festival(tmp)


def synthesize_festival(tmp):
    """Runs Festival once for every phrase and reference word."""
    items = synthesis_items("festival")
    scm = ["(voice_msu_ru_nsh_clunits)",
           "(define (dump u name)"
           " (utt.save.wave u (string-append name \".wav\") 'riff)"
           " (let ((fd (fopen (string-append name \".lab\") \"w\")))"
           "  (mapcar (lambda (s) (format fd \"%f %s %s\\n\""
           " (item.feat s 'end) (item.name s)"
           " (item.feat s 'R:SylStructure.parent.parent.name)))"
           " (utt.relation.items u 'Segment))"
           "  (fclose fd)))"]
    # The voice's lexicon has ноль unstressed (a 45 ms reduced vowel, heard
    # as "на"): stressed, its "о" comes out whole.
    scm.append("(lex.add.entry '(\"ноль\" nil (((n o ll) 1))))")
    for key, text in items.items():
        scm.append('(dump (utt.synth (Utterance Text "%s")) "%s")'
                   % (text, os.path.join(tmp, key)))
    path = os.path.join(tmp, "all.scm")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(scm) + "\n")
    run(["festival", "-b", path])
    out = {}
    for key in items:
        base = os.path.join(tmp, key)
        # Festival's voice is 16 kHz: bring the whole phrase to 22050 Hz once,
        # before any cut, so no cut edge goes through the resampler.
        run(["sox", "-D", "-V1", base + ".wav", base + "_22.wav", "rate", "-v",
             str(SR)])
        x, _ = read_wav(base + "_22.wav")
        segs, start = [], 0.0
        with open(base + ".lab", encoding="utf-8") as f:
            for line in f:
                end, phone, word = line.split()
                segs.append((start, float(end), phone, word))
                start = float(end)
        out[key] = (x, segs)
    return out


# espeak-ng's phonemes as Festival names the same sounds, where build() looks
# for them; palatalisation (";") is dropped.
ESPEAK_PHONES = {"ts": "c", "tS": "ch", "A": "a", "E": "e", "_": "pau", "_:": "pau"}

# Words said from phonemes: espeak-ng 1.51 stresses сорок on the second
# syllable, and an accent mark in the text breaks the word.
ESPEAK_PHONEME_INPUT = {"сорок": "[[s'orVk]]"}


class _EspeakId(ctypes.Union):
    _fields_ = [("number", ctypes.c_int), ("name", ctypes.c_char_p),
                ("string", ctypes.c_char * 8)]


class _EspeakEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("unique_identifier", ctypes.c_uint),
                ("text_position", ctypes.c_int), ("length", ctypes.c_int),
                ("audio_position", ctypes.c_int), ("sample", ctypes.c_int),
                ("user_data", ctypes.c_void_p), ("id", _EspeakId)]


def synthesize_espeak(tmp):
    """espeak-ng through its library, whose phoneme events say where each
    phoneme starts (the command line does not).  22050 Hz already."""
    lib = ctypes.CDLL("libespeak-ng.so.1")
    callback_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ctypes.c_short),
                                     ctypes.c_int, ctypes.POINTER(_EspeakEvent))
    # synchronous output, phoneme events
    rate = lib.espeak_Initialize(2, 0, None, 1)
    assert rate == SR, rate
    lib.espeak_SetVoiceByName(b"ru")
    lib.espeak_SetParameter(1, 175, 0)      # words a minute
    chunks, events = [], []

    def heard(wav, n, ev):
        if n > 0:
            chunks.append(np.ctypeslib.as_array(wav, shape=(n,)).copy())
        i = 0
        while ev[i].type != 0:
            e = ev[i]
            if e.type in (1, 7):            # word, phoneme
                events.append((e.type, e.text_position, e.length, e.sample,
                               e.id.string.decode("ascii") if e.type == 7 else ""))
            i += 1
        return 0

    callback = callback_type(heard)
    lib.espeak_SetSynthCallback(callback)
    out = {}
    for key, text in synthesis_items("espeak-ng").items():
        words = text.split()
        spoken = " ".join(ESPEAK_PHONEME_INPUT.get(w, w) for w in words)
        raw = spoken.encode("utf-8")
        chunks.clear()
        events.clear()
        # position 0, characters, UTF-8 with [[phonemes]] allowed
        lib.espeak_Synth(raw, len(raw) + 1, 0, 1, 0, 0x1 | 0x100, None, None)
        lib.espeak_Synchronize()
        x = np.concatenate(chunks).astype(np.float64) / 32768.0
        # the word of each character position (1-based, in characters)
        starts, pos = [], 1
        for w, said in zip(words, spoken.split()):
            starts.append((pos, w))
            pos += len(said) + 1
        segs = []
        phones = [e for e in events if e[0] == 7]
        # phonemes take the word of the last word event before them
        word_at, word = [], "0"
        for e in events:
            if e[0] == 1:
                word = ([w for p, w in starts if p <= e[1]] or [words[0]])[-1]
            else:
                word_at.append(word)
        for k, e in enumerate(phones):
            end = phones[k + 1][3] if k + 1 < len(phones) else len(x)
            name = e[4].rstrip(";#")
            name = ESPEAK_PHONES.get(e[4], ESPEAK_PHONES.get(name, name))
            segs.append((e[3] / SR, end / SR, name,
                         "0" if name == "pau" else word_at[k]))
        out[key] = (x, segs)
    return out


# ------------------------------------------------------------------ analysis

def envelope_db(x, win_ms=5.0):
    """Level in dB of a sliding window centred on every sample."""
    n = max(1, ms(win_ms))
    p = np.convolve(x * x, np.ones(n) / n, mode="same")
    return 10 * np.log10(p + 1e-12)


def lowband_db(x, win_ms=10.0):
    """Level below ~900 Hz (voicing), by a moving-average low-pass."""
    k = max(1, int(SR / 900 / 2))
    lp = np.convolve(x, np.ones(k) / k, mode="same")
    return envelope_db(lp, win_ms)


def word_span(segs, word, nth=0):
    """First and last segment index of the nth occurrence of word."""
    runs, i = [], 0
    while i < len(segs):
        if segs[i][3] == word:
            j = i
            while j + 1 < len(segs) and segs[j + 1][3] == word:
                j += 1
            runs.append((i, j))
            i = j + 1
        else:
            i += 1
    return runs[nth]


def quietest(x, t, radius_ms):
    """Sample of least energy within radius of t (for cuts between words)."""
    env = envelope_db(x, 8.0)
    lo, hi = max(0, t - ms(radius_ms)), min(len(x), t + ms(radius_ms))
    return lo + int(np.argmin(env[lo:hi]))


def trim_silence(x, floor_db=48.0):
    """Drops the quiet head and tail (more than floor_db below the peak)."""
    env = envelope_db(x, 3.0)
    loud = np.nonzero(env > env.max() - floor_db)[0]
    return loud[0], loud[-1] + 1


def cut_word(src, word, nth=0, head=None, tail=None, prevoicing_ms=35):
    """Cuts a word out of a phrase: its edges are moved to the quietest point
    near Festival's segment boundary, and leftover silence is dropped.
    head/tail override the edges (sample positions).  A voiced stop at the
    start keeps only prevoicing_ms of its voice bar (Festival's runs ~90 ms,
    which would cost squeeze for nothing)."""
    x, segs = src
    i, j = word_span(segs, word, nth)
    a = head if head is not None else quietest(x, ms(segs[i][0] * 1000), 25)
    b = tail if tail is not None else quietest(x, ms(segs[j][1] * 1000), 25)
    y = x[a:b]
    s, e = trim_silence(y)
    if head is not None:
        s = 0
    elif segs[i][2] in ("d", "dd"):
        # the burst: first rise of the high band (the voice bar has none)
        hf = envelope_db(np.diff(y[s:]), 2.0)
        stop = ms(segs[i][1] * 1000) - a - s + ms(20)
        rel = np.nonzero(hf[:stop] > hf.max() - 25)[0]
        if len(rel):
            s = max(s, s + int(rel[0]) - ms(prevoicing_ms))
    if tail is not None:
        e = len(y)
    return y[s:e], a + s


def lengthen(x, extra, crossfade):
    """x made `extra` samples longer by going over its middle again, the
    passes cross-faded: for noise (an aspiration), not for voicing."""
    crossfade = min(crossfade, len(x) // 3)
    if crossfade < 1:
        return np.concatenate([x, np.zeros(max(0, extra))])
    while extra > 0:
        step = min(extra, len(x) - 2 * crossfade)
        mid = min(len(x) - crossfade, max(step, len(x) // 2))
        assert crossfade <= step <= mid, (len(x), extra)
        a, b = x[:mid + crossfade], x[mid - step:]
        ramp = np.linspace(0.0, 1.0, crossfade)
        x = np.concatenate([a[:-crossfade],
                            a[-crossfade:] * (1 - ramp) + b[:crossfade] * ramp,
                            b[crossfade:]])
        extra -= step
    return x


def voicing_onset(x, lo, hi):
    """Where voicing (low band) starts between lo and hi: for a cut at a
    fricative or stop followed by a vowel."""
    env = lowband_db(x[lo:hi])
    top = env.max()
    return lo + int(np.nonzero(env > top - 18)[0][0])


def burst(x, lo, hi):
    """Release of a stop: the steepest rise of level after the closure."""
    env = envelope_db(x[lo:hi], 2.0)
    closure = int(np.argmin(env))
    rise = env[closure + ms(2):] - env[closure:len(env) - ms(2)]
    return lo + closure + int(np.argmax(rise > 15))


# ------------------------------------------------------------------ shaping

def fade(x, work, fin_ms, fout_ms):
    if len(x) == 0:
        return x
    return work.sox(x, ["fade", "t", "%.4f" % (fin_ms / 1000.0), "%ds" % len(x),
                        "%.4f" % (fout_ms / 1000.0)])


def stretch(x, work, factor, marks=()):
    """Time-scales x by 1/factor with sox tempo (WSOLA, speech setting).
    Returns the new samples and the new positions of marks, found by matching
    20 ms of waveform around each mark near where it is expected."""
    if abs(factor - 1.0) < 1e-3:
        return x, list(marks)
    pad = ms(60)
    z = np.zeros(pad)
    y = work.sox(np.concatenate([z, x, z]),
                 ["tempo", "-s", "%.4f" % factor])
    s, e = trim_silence(y, 60.0)
    out = []
    for m in marks:
        w = ms(10)
        ref = x[max(0, m - w):m + w]
        guess = int(round((m + pad) / factor))
        best, best_q = -2.0, guess
        for q in range(guess - ms(25), guess + ms(25)):
            seg = y[q - (m - max(0, m - w)):q - (m - max(0, m - w)) + len(ref)]
            if len(seg) != len(ref):
                continue
            c = np.dot(seg, ref) / (np.linalg.norm(seg) * np.linalg.norm(ref)
                                    + 1e-12)
            if c > best:
                best, best_q = c, q
        out.append(best_q - s)
    return y[s:e], out


def stretch_to(x, work, room, slowest=1.0, marks=(), room_of=None,
               first=None):
    """stretch() with a factor that makes x fit room samples (and never
    slower than slowest).  room_of(y, marks) may give a tighter test: it
    returns how many samples too long the result is (<= 0 when it fits),
    and first the factor to try first."""
    if room_of is None:
        room_of = lambda y, m: len(y) - room
    f = max(first or len(x) / float(room), slowest)
    for _ in range(6):
        y, m = stretch(x, work, f, marks)
        over = room_of(y, m)
        if over <= 0:
            return y, m, f
        f *= 1.0 + (over + ms(1)) / max(1.0, len(y))
    raise RuntimeError("cannot fit into %d samples" % room)


class Voice:
    def __init__(self):
        self.buf = np.zeros(ms(LENGTH_MS) + 1)
        self.log = []

    def put(self, name, x, at, factor):
        """Adds x starting at sample at."""
        assert at >= 0 and at + len(x) <= len(self.buf), name
        self.buf[at:at + len(x)] += x
        self.log.append("%-12s %6.1f-%6.1f ms  tempo %.2f"
                        % (name, at * 1000.0 / SR,
                           (at + len(x)) * 1000.0 / SR, factor))


def plain(v, work, name, x, lo_ms, hi_ms):
    """A whole word, ending at hi_ms (so it runs straight into what follows)
    and starting no earlier than lo_ms."""
    y, _, f = stretch_to(x, work, ms(hi_ms) - ms(lo_ms))
    y = fade(y, work, 5, 20)
    v.put(name, y, ms(hi_ms) - len(y), f)


def split(v, work, name, x, cut, lo_ms, cut_ms, hi_ms, fin=5, fout=20,
          slowest=1.0, keep_after=None):
    """A whole word whose samples [0, cut) must fit lo_ms..cut_ms and the rest
    cut_ms..hi_ms; one tempo for the whole word keeps the cut seamless.
    keep_after cuts the word that many samples after the cut."""
    before, after = ms(cut_ms) - ms(lo_ms), ms(hi_ms) - ms(cut_ms)

    tail = len(x) - cut if keep_after is None else keep_after

    def over(y, m):
        t = len(y) - m[0] if keep_after is None else keep_after
        return max(m[0] - before, t - after)

    first = cut / float(before)
    if keep_after is None:
        first = max(first, tail / float(after))
    y, (c,), f = stretch_to(x, work, before, slowest, [cut], over, first)
    if keep_after is not None:
        y = y[:c + keep_after]
    y = fade(y, work, fin, fout)
    v.put(name, y, ms(cut_ms) - c, f)


# ------------------------------------------------------------------- layout

def segment_start(src, word, phone_prefix, nth_word=0):
    """Sample where the first phone of word starting with phone_prefix
    begins, per Festival's labels."""
    x, segs = src
    i, j = word_span(segs, word, nth_word)
    k = next(k for k in range(i, j + 1) if segs[k][2].startswith(phone_prefix))
    return ms(segs[k][0] * 1000)


def build(voice, src, work):
    v = Voice()

    # Single words, each ending at the end of its slot less a quiet margin of
    # >= 10 ms (every slot edge of a whole word is checked for quiet).
    for key, word, lo, hi in [
            ("nol", "ноль", 12, 238),
            ("odna", "одна", 262, 538),     # 550-620 silent: две's slot starts at 550
            ("dve", "две", 632, 848),       # first half of 12; три's slot starts at 855
            ("tri", "три", 867, 1030),      # first half of 13 and 30
            ("pyat", "пять", 1602, 1790),
            ("shest", "шесть", 1812, 2240),
            ("sem", "семь", 2262, 2490),
            ("vosem", "восемь", 2512, 2890),
            ("devyat", "девять", 2912, 3310),  # десять's slot starts at 3320
            ("desyat", "десять", 3342, 3770),
            ("sorok", "сорок", 5212, 5640),
            ("pyatdesyat", "пятьдесят", 5662, 6240)]:
        head = None
        if key in ONSET_MS[voice]:
            i, _ = word_span(src[key][1], word)
            head = ms(src[key][1][i + 1][0] * 1000) - ms(ONSET_MS[voice][key])
        x, _ = cut_word(src[key], word, head=head)
        plain(v, work, word, x, lo, hi)

    # четыре: "четыр" (first half of 14) up to 1485, then "е".
    x, off = cut_word(src["chetyre"], "четыре")
    segs = src["chetyre"][1]
    i, j = word_span(segs, "четыре")
    cut = quietest(x, ms(segs[j][0] * 1000) - off, 6)   # start of the last vowel
    split(v, work, "четыр|е", x, cut, 1052, 1485, 1578)

    # одиннадцать: "один" from the spoken одиннадцать (stress on и) up to
    # 40 ms into its "н", which starts at 4060; "надцать" from тринадцать,
    # whose stressed "на" is right for 12, 13, 15-19, from 35 ms into its "н"
    # (with more of it, пятнадцать and девятнадцать were heard as "пять на
    # десять").  The two "н" cross-fade over 4090-4100, so 4080-4120 is "н"
    # seen from either side.
    w, off = cut_word(src["odinnadtsat"], "одиннадцать")
    n_on = segment_start(src["odinnadtsat"], "одиннадцать", "n") - off
    split(v, work, "один", w[:n_on + ms(55)], n_on, 3792, 4060, 4100,
          fout=10, keep_after=ms(40))

    x = src["trinadtsat"][0]
    n_on = segment_start(src["trinadtsat"], "тринадцать", "n")
    nad, _ = cut_word(src["trinadtsat"], "тринадцать", head=n_on + ms(35))
    y, _, f = stretch_to(nad, work, ms(4488) - ms(4090))   # 11's slice ends at 4500
    y = fade(y, work, 10, 20)
    v.put("надцать", y, ms(4090), f)
    # 4080-4120 is an edge of both slices: a dip of 10 dB in the middle of
    # the "нн" lets "один" end and "надцать" start softly, and in the whole
    # одиннадцать it is barely there.
    t_ms = np.arange(ms(4074), ms(4126)) * 1000.0 / SR
    dip = np.clip(np.minimum(t_ms - 4074, 4126 - t_ms) / 6.0, 0.0, 1.0)
    v.buf[ms(4074):ms(4126)] *= 10 ** (-10 * dip / 20)

    # двадцать: cut in the closure before "ц" (quiet) at 4780: "два" ends
    # there, "дцать" starts there.  Each half gets its own tempo.
    w, off = cut_word(src["dvadtsat"], "двадцать")
    c = segment_start(src["dvadtsat"], "двадцать", "c") - off
    closure = quietest(w, c, 20)
    y, _, f = stretch_to(w[:closure], work, ms(4780) - ms(4562))
    y = fade(y, work, 5, 10)
    v.put("два", y, ms(4780) - len(y), f)
    # The closure of the long "ц" (двадцать is said "двац:ать") gets 45 ms
    # more silence: closer to how it is said, and it shortens the pause
    # after the word.
    y, _, f = stretch_to(w[closure:], work, ms(5190) - ms(4825), 0.8)
    y = fade(y, work, 3, 20)
    v.put("дцать", y, ms(4825), f)

    # "час" from a spoken часа (ча́са), cut where the voicing of "а"
    # starts; "ов" from часов, from where the voicing of "о" starts.  A "час"
    # cut from часов would carry the reduced first vowel of часо́в and sound
    # like "чис" when played alone.
    w, off = cut_word(src["chasa"], "часа")
    t = segment_start(src["chasa"], "часа", "s") - off
    cut = voicing_onset(w, t + ms(40), t + ms(260))
    y, _, f = stretch_to(w[:cut], work, ms(6570) - ms(6262))
    y = fade(y, work, 5, 3)
    v.put("час", y, ms(6570) - len(y), f)

    # The "а" of минута, from where its voicing starts after "т" (т and с
    # are both alveolar, so it follows час as well).  Full for 62 ms, then
    # falling so that the short slice (to 7050, for минута) ends ~6 dB down
    # and the long one (to 7100, for часа) has died out.
    w, off = cut_word(src["minuta"], "минута")
    t = segment_start(src["minuta"], "минута", "a") - off
    cut = voicing_onset(w, t - ms(30), t + ms(40))
    a = w[cut:cut + ms(118)].copy()
    t_ms = np.arange(len(a)) * 1000.0 / SR
    gain_db = np.where(t_ms < 62, 0.0,
                       np.where(t_ms < 70, -0.75 * (t_ms - 62),
                                -6.0 - 1.0 * (t_ms - 70)))
    a = fade(a * 10 ** (gain_db / 20), work, 2, 8)
    v.put("а", a, ms(6980), 1.0)

    w, off = cut_word(src["chasov"], "часов")
    t = segment_start(src["chasov"], "часов", "o") - off
    cut = voicing_onset(w, t - ms(30), t + ms(30))
    y, _, f = stretch_to(w[cut:], work, ms(6970) - ms(6570))
    y = fade(y, work, 2, 20)
    v.put("ов", y, ms(6570), f)

    # минуты: "минут" (to 7900) must end before the "ы" starts, or it is
    # heard as минуты or минуту; минут played 20 ms short (to 7880, before
    # the short "а" of минута) must still have the release of its "т".  So
    # the burst sits at 7874 and the voicing of "ы" starts at 7900, and an
    # aspiration shorter than those 26 ms is lengthened with a copy of its
    # own middle (it is noise).  The "ы" then has 29 ms, fading out 10 ms
    # before the slice ends (a word's end is quiet).
    # The slot is longer than the word: a pause before минут, heard as a
    # break in the phrase, is kept short by a closure of "т" 50 ms longer
    # (silence inside the word) and by "мину" slowed down to 0.72; the "т"
    # burst and "ы" keep their own pace.  The two parts meet in the closure,
    # which is quiet.
    w, off = cut_word(src["minuty"], "минуты")
    segs = src["minuty"][1]
    i, j = word_span(segs, "минуты")
    b = burst(w, ms(segs[j - 1][0] * 1000) - off,
              ms(segs[j][0] * 1000) - off + ms(15))
    closure = quietest(w, b - ms(28), 20)
    onset = voicing_onset(w, b + ms(5), b + ms(80))
    aspiration = lengthen(w[b:onset], ms(26) - (onset - b), ms(2))
    hold = np.zeros(ms(50))
    tail = np.concatenate([hold, w[closure:b], aspiration, w[onset:onset + ms(29)]])
    tail = fade(tail, work, 3, 14)
    at = ms(7900) - len(hold) - (b - closure) - len(aspiration)
    v.put("т|ы", tail, at, 1.0)
    y, _, f = stretch_to(w[:closure], work, at - ms(7242), 0.72)
    y = fade(y, work, 5, 3)
    v.put("мину", y, at - len(y), f)
    return v


def make_refs(src, work, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for w in REF_WORDS:
        key = "ref_" + translit(w)
        x, segs = src[key]
        # back to Festival's own 16 kHz: the references are small
        y = work.sox(x, ["rate", "-v", "16000"])
        s, e = trim_silence(y)
        s, e = max(0, s - 80), min(len(y), e + 80)
        y = y[s:e] * (0.5 / max(1e-9, np.abs(y[s:e]).max()))
        y = work.sox(y, ["fade", "t", "0.005", "%ds" % len(y), "0.01"], 16000)
        write_wav(os.path.join(out_dir, translit(w) + ".wav"), y, 16000)


def main():
    ap = argparse.ArgumentParser(description="Builds the clock's voice recording.")
    ap.add_argument("--voice", choices=VOICES, default="festival")
    ap.add_argument("--phrase", action="append", default=[], metavar="KEY=TEXT",
                    help="cut a word from another phrase (to try one out)")
    ap.add_argument("out_wav")
    ap.add_argument("refs_dir")
    args = ap.parse_args()
    out_wav, refs_dir = args.out_wav, args.refs_dir
    for p in args.phrase:
        key, _, text = p.partition("=")
        if key not in PHRASES:
            ap.error("no phrase %s" % key)
        PHRASES[key] = text
    with tempfile.TemporaryDirectory(prefix="make_voice.") as tmp:
        work = Work(tmp)
        src = synthesize(args.voice, tmp)
        v = build(args.voice, src, work)
        peak = np.abs(v.buf).max()
        v.buf *= 10 ** (-1.0 / 20) / peak          # peak at -1 dBFS
        write_wav(out_wav, v.buf, SR)
        make_refs(src, work, refs_dir)
    for line in v.log:
        print(line)


if __name__ == "__main__":
    main()
