"""The listening bench: every spoken time as the clock says it, heard by an
independent Russian speech recogniser (Whisper), and read back.

Run through bench/listen.sh, which makes the virtual environment and builds
speak_times.  Each voice is given as NAME=PATH (a recording in the clock's
slice layout); all of them are scored in one run, side by side:

    bench/listen.sh chosen=resources/voice.wav baseline=/tmp/old.wav
    bench/listen.sh --sample 100 resources/voice.wav
    bench/listen.sh --spoil swap-three-five --spoil shift40 resources/voice.wav
    bench/listen.sh --sink-check 6 resources/voice.wav

For each voice and listener it reports how many times were understood (hour
and minute read back exactly), the times both listeners misheard, the
confusions word by word, and the character error rate against the phrase the
clock should say.
"""

import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
from collections import Counter

import numpy as np

# The recording is read and written as the script that makes it does.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from make_voice import read_wav, write_wav  # noqa: E402

RATE_IN = 16000  # what Whisper hears
LEAD_S = 0.25    # the silence a listener hears before the clock speaks

# ------------------------------------------------------------ what is said

UNITS_M = ["ноль", "один", "два", "три", "четыре", "пять", "шесть", "семь",
           "восемь", "девять", "десять", "одиннадцать", "двенадцать",
           "тринадцать", "четырнадцать", "пятнадцать", "шестнадцать",
           "семнадцать", "восемнадцать", "девятнадцать"]
TENS = {20: "двадцать", 30: "тридцать", 40: "сорок", 50: "пятьдесят"}


def number_words(n, feminine):
    """Russian words for 0..59; feminine gives одна/две."""
    def unit(u):
        if feminine and u == 1:
            return "одна"
        if feminine and u == 2:
            return "две"
        return UNITS_M[u]
    if n < 20:
        return [unit(n)]
    tens, u = n - n % 10, n % 10
    return [TENS[tens]] + ([unit(u)] if u else [])


def unit_word(n, forms):
    """forms: (1, 2-4, 5+) as Russian agrees them with n."""
    if 11 <= n % 100 <= 14:
        return forms[2]
    last = n % 10
    if last == 1:
        return forms[0]
    if 2 <= last <= 4:
        return forms[1]
    return forms[2]


def phrase(hour, minute):
    """The words the clock should say for hour:minute."""
    return (number_words(hour, False) + [unit_word(hour, ("час", "часа", "часов"))]
            + number_words(minute, True)
            + [unit_word(minute, ("минута", "минуты", "минут"))])


# --------------------------------------------------------------- reading back

WORD_VALUES = {w: i for i, w in enumerate(UNITS_M)}
WORD_VALUES.update({"одна": 1, "одно": 1, "две": 2, "нуль": 0})
WORD_VALUES.update({w: n for n, w in TENS.items()})
HOUR_WORDS = {"час", "часа", "часов"}
MINUTE_WORDS = {"минута", "минуты", "минут", "минуту"}


def normalize(text):
    """Lower case, ё as е, punctuation gone; digits split from letters and
    from each other at separators (14:43 -> 14 43).  A number word written
    with a stray soft sign (девятьнадцать) is read as the number word."""
    text = text.lower().replace("ё", "е")
    text = re.sub(r"(\d)([^\d\s])", r"\1 \2", text)
    text = re.sub(r"([^\d\s])(\d)", r"\1 \2", text)
    text = re.sub(r"[^\w\s]|_", " ", text)
    return [re.sub("ьнадцать$", "надцать", t) for t in text.split()]


def numbers(tokens):
    """The numbers in a normalized transcript, in order: digit groups, and
    number words with a ten and a unit taken together."""
    out = []
    i = 0
    while i < len(tokens):
        t = tokens[i]
        if t.isdigit():
            if len(t) in (3, 4) and len(tokens) == 1:
                out += [int(t[:-2]), int(t[-2:])]   # "1443"
            else:
                out.append(int(t))
        elif t in WORD_VALUES:
            v = WORD_VALUES[t]
            if v in TENS and i + 1 < len(tokens) and tokens[i + 1] in WORD_VALUES \
                    and 1 <= WORD_VALUES[tokens[i + 1]] <= 9:
                v += WORD_VALUES[tokens[i + 1]]
                i += 1
            out.append(v)
        i += 1
    return out


def read_back(text):
    """(hour, minute) as the listener wrote them, or None."""
    n = numbers(normalize(text))
    return (n[0], n[1]) if len(n) == 2 else None


AFTER_DIGITS = " (after digits)"
UNIT_WORDS = HOUR_WORDS | MINUTE_WORDS


def as_words(tokens):
    """The transcript with digit groups written out: the first number as an
    hour (masculine), any later one as a minute (feminine), so that it can be
    compared word by word with what the clock should say.  A unit word right
    after digits is marked: its form then is the listener's way of writing
    (it writes "21 минуты" for "двадцать одна минута" heard right)."""
    out, count, i = [], 0, 0
    while i < len(tokens):
        t = tokens[i]
        if t.isdigit() and int(t) < 60:
            out += number_words(int(t), count > 0)
            count += 1
            if i + 1 < len(tokens) and tokens[i + 1] in UNIT_WORDS:
                out.append(tokens[i + 1] + AFTER_DIGITS)
                i += 1
        else:
            out.append(t)
            if t in WORD_VALUES:
                if WORD_VALUES[t] in TENS and i + 1 < len(tokens) \
                        and 1 <= WORD_VALUES.get(tokens[i + 1], 0) <= 9:
                    out.append(tokens[i + 1])
                    i += 1
                count += 1
        i += 1
    return out


def align(a, b):
    """Alignment of two sequences (words, or characters) by edit distance:
    [(item of a or None, item of b or None)]."""
    n, m = len(a), len(b)
    d = np.zeros((n + 1, m + 1), dtype=int)
    d[:, 0] = range(n + 1)
    d[0, :] = range(m + 1)
    for i in range(1, n + 1):
        for j in range(1, m + 1):
            d[i, j] = min(d[i - 1, j] + 1, d[i, j - 1] + 1,
                          d[i - 1, j - 1] + (a[i - 1] != b[j - 1]))
    pairs, i, j = [], n, m
    while i or j:
        if i and j and d[i, j] == d[i - 1, j - 1] + (a[i - 1] != b[j - 1]):
            pairs.append((a[i - 1], b[j - 1]))
            i, j = i - 1, j - 1
        elif i and d[i, j] == d[i - 1, j] + 1:
            pairs.append((a[i - 1], None))
            i -= 1
        else:
            pairs.append((None, b[j - 1]))
            j -= 1
    return pairs[::-1]


def edit_distance(a, b):
    return sum(x != y for x, y in align(list(a), list(b)))


# ------------------------------------------------------------------ sounds

def for_listener(x, rate):
    from scipy.signal import resample_poly
    from math import gcd
    g = gcd(RATE_IN, rate)
    y = resample_poly(x, RATE_IN // g, rate // g).astype(np.float32)
    return np.concatenate([np.zeros(int(LEAD_S * RATE_IN), np.float32), y])


def spoil(src, how, dst):
    """A damaged copy of a recording, to show that the bench notices."""
    x, rate = read_wav(src)
    y = x.copy()
    ms = lambda t: int(round(t * rate / 1000.0))
    if how == "swap-three-five":
        # три (855-1040) and the last 185 ms of пять's slice (1615-1800):
        # each word ends where its slice ends, as the recording places them.
        a, b, n = ms(855), ms(1615), ms(185)
        y[a:a + n], y[b:b + n] = x[b:b + n], x[a:a + n]
    elif how == "shift40":
        y = np.concatenate([np.zeros(ms(40)), x])[:len(x)]
    else:
        raise SystemExit("unknown --spoil %s" % how)
    write_wav(dst, y, rate)


def render(speak_times, voice, times, out_dir):
    subprocess.run([speak_times, voice, out_dir] + ["%02d:%02d" % t for t in times],
                   check=True)
    return {t: read_wav(os.path.join(out_dir, "%02d-%02d.wav" % t)) for t in times}


# ---------------------------------------------------------------- listeners

class Listener:
    def __init__(self, name, dtype, threads):
        import torch
        from transformers import WhisperForConditionalGeneration, WhisperProcessor
        from transformers.utils import logging as hf_logging
        hf_logging.set_verbosity_error()
        torch.set_num_threads(threads)
        self.torch = torch
        self.dtype = getattr(torch, dtype)
        self.name = name
        self.processor = WhisperProcessor.from_pretrained(name)
        self.model = WhisperForConditionalGeneration.from_pretrained(
            name, dtype=self.dtype).eval()

    def transcribe(self, clips, batch):
        texts = []
        with self.torch.inference_mode():
            for i in range(0, len(clips), batch):
                feats = self.processor(clips[i:i + batch], sampling_rate=RATE_IN,
                                       return_tensors="pt").input_features
                ids = self.model.generate(feats.to(self.dtype), language="ru",
                                          task="transcribe", do_sample=False,
                                          num_beams=1, max_new_tokens=40)
                texts += self.processor.batch_decode(ids, skip_special_tokens=True)
        return [t.strip() for t in texts]


# ------------------------------------------------------------------ scoring

def score(times, texts):
    understood, misheard = 0, []
    confusion = Counter()
    char_edits = char_total = 0
    for t, text in zip(times, texts):
        want = phrase(*t)
        heard = as_words(normalize(text))
        if read_back(text) == t:
            understood += 1
        else:
            misheard.append(t)
        for a, b in align(want, heard):
            if a != b and (b or "").replace(AFTER_DIGITS, "") != a:
                confusion[(a or "∅", b or "∅")] += 1
        heard = [w.replace(AFTER_DIGITS, "") for w in heard]
        char_edits += edit_distance(" ".join(want), " ".join(heard))
        char_total += len(" ".join(want))
    return {"understood": understood, "misheard": misheard,
            "confusion": confusion, "cer": char_edits / max(1, char_total)}


def report(results, times, listeners, elapsed, top):
    lines = []
    n = len(times)
    lines.append("| voice | " + " | ".join(
        "%s understood | %s CER" % (short(l), short(l)) for l in listeners)
        + " | misheard by both |")
    lines.append("|---" * (2 * len(listeners) + 2) + "|")
    for voice, per in results.items():
        both = set(per[listeners[0]]["misheard"])
        for l in listeners[1:]:
            both &= set(per[l]["misheard"])
        cells = []
        for l in listeners:
            s = per[l]
            cells.append("%d of %d (%.1f %%)" % (s["understood"], n, 100.0 * s["understood"] / n))
            cells.append("%.2f %%" % (100.0 * s["cer"]))
        lines.append("| %s | %s | %d |" % (voice, " | ".join(cells), len(both)))
    for voice, per in results.items():
        both = set(per[listeners[0]]["misheard"])
        for l in listeners[1:]:
            both &= set(per[l]["misheard"])
        lines.append("")
        lines.append("### %s" % voice)
        shown = ["%02d:%02d" % t for t in sorted(both)]
        if len(shown) > 40:
            shown = shown[:40] + ["… (%d in all)" % len(both)]
        lines.append("Misheard by both: %s" % (", ".join(shown) or "none"))
        for l in listeners:
            s = per[l]
            lines.append("")
            lines.append("%s, confusions (said → heard, ∅ = nothing):" % short(l))
            lines.append("")
            lines.append("| said | heard | times |")
            lines.append("|---|---|---|")
            for (a, b), c in s["confusion"].most_common(top):
                lines.append("| %s | %s | %d |" % (a, b, c))
            if not s["confusion"]:
                lines.append("| — | — | 0 |")
    lines.append("")
    lines.append("Listening took " + ", ".join("%s %.0f s" % (short(l), elapsed[l]) for l in listeners)
                 + " for %d times per voice." % n)
    return "\n".join(lines)


def short(name):
    return name.split("/")[-1]


# --------------------------------------------------------------- sink check

def sink_check(build, voice, times, root):
    """Records tiktak-say at a null sink and compares it, sample for sample,
    with the offline render of the recording the program was built with."""
    tmp = tempfile.mkdtemp(prefix="listen-sink.")
    try:
        script = r'''
set -e
parec -d out.monitor --format=s16le --rate=22050 --channels=1 --latency-msec=5 > "$REC" &
rec=$!
# the monitor hands out damaged sound for its first second or so
sox -q -n -r 22050 -c 1 -b 16 -t raw - trim 0 1.5 | pacat --format=s16le --rate=22050 --channels=1
"$SAY" "$TIME"
sleep 2
kill $rec; wait $rec || true
'''
        ok = 0
        expected = render(os.path.join(build, "bench", "speak_times"), voice, times, tmp)
        for t in times:
            rec = os.path.join(tmp, "%02d-%02d.raw" % t)
            env = dict(os.environ, REC=rec, SAY=os.path.join(build, "tiktak-say"),
                       TIME="%02d:%02d" % t)
            env.pop("DBUS_SESSION_BUS_ADDRESS", None)
            subprocess.run([os.path.join(root, "tests", "with-pulse.sh"), "bash", "-c", script],
                           check=True, env=env)
            got = np.fromfile(rec, dtype="<i2")
            want = np.round(expected[t][0] * 32768).astype(np.int32)
            # where the render lies in the recording: the best match of the whole of it
            from scipy.signal import fftconvolve
            fit = fftconvolve(got.astype(np.float64), want[::-1].astype(np.float64), mode="valid")
            at = int(np.argmax(fit)) if len(fit) else 0
            seg = got[at:at + len(want)].astype(np.int32)
            same = int(np.sum(seg == want)) if len(seg) == len(want) else 0
            exact = same == len(want)
            ok += exact
            print("  %02d:%02d  %d of %d samples as rendered%s" % (
                t[0], t[1], same, len(want), "" if exact else "  DIFFERENT"))
        print("sink check: %d of %d times sample-exact" % (ok, len(times)))
        return ok == len(times)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


# --------------------------------------------------------------------- main

def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("voices", nargs="+", help="NAME=PATH or PATH of a recording")
    ap.add_argument("--build", required=True, help="the build folder with bench/speak_times")
    ap.add_argument("--sample", type=int, default=0, help="N times spread over the day instead of all 1,440")
    ap.add_argument("--times", default="", help="comma-separated HH:MM to hear instead")
    ap.add_argument("--listeners", default="openai/whisper-small,openai/whisper-base")
    ap.add_argument("--dtype", default="bfloat16", help="float32 or bfloat16 (default; fast on CPUs with AMX or AVX-512 BF16)")
    ap.add_argument("--threads", type=int, default=2)
    ap.add_argument("--batch", type=int, default=8)
    ap.add_argument("--spoil", action="append", default=[], help="also score a damaged copy of the first voice: swap-three-five, shift40")
    ap.add_argument("--sink-check", type=int, default=0, metavar="N", help="compare N renders with what tiktak-say plays at a null sink, then stop")
    ap.add_argument("--json", help="write every transcript and score here")
    ap.add_argument("--top", type=int, default=15, help="rows of each confusion table")
    args = ap.parse_args()

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    voices = {}
    for v in args.voices:
        name, _, path = v.rpartition("=")
        voices[name or os.path.basename(path)] = os.path.abspath(path)

    every = [(h, m) for h in range(24) for m in range(60)]
    if args.times:
        times = [tuple(int(p) for p in t.split(":")) for t in args.times.split(",")]
    elif args.sample:
        times = sorted(random.Random(38).sample(every, args.sample))
    else:
        times = every

    if args.sink_check:
        picked = sorted(random.Random(1440).sample(every, args.sink_check))
        sys.exit(0 if sink_check(args.build, list(voices.values())[0], picked, root) else 1)

    tmp = tempfile.mkdtemp(prefix="listen.")
    try:
        first = list(voices.values())[0]
        for how in args.spoil:
            path = os.path.join(tmp, "spoiled-%s.wav" % how)
            spoil(first, how, path)
            voices["%s (%s)" % (list(voices)[0], how)] = path
        clips = {}
        for name, path in voices.items():
            out = os.path.join(tmp, re.sub(r"\W", "_", name))
            os.makedirs(out)
            rendered = render(os.path.join(args.build, "bench", "speak_times"), path, times, out)
            clips[name] = [for_listener(*rendered[t]) for t in times]

        listeners = args.listeners.split(",")
        results = {name: {} for name in voices}
        transcripts = {name: {} for name in voices}
        elapsed = {}
        for l in listeners:
            listener = Listener(l, args.dtype, args.threads)
            start = time.monotonic()
            for name in voices:
                texts = listener.transcribe(clips[name], args.batch)
                transcripts[name][l] = texts
                results[name][l] = score(times, texts)
                s = results[name][l]
                print("%s, %s: %d of %d understood, CER %.2f %%" % (
                    name, short(l), s["understood"], len(times), 100 * s["cer"]), file=sys.stderr)
            elapsed[l] = (time.monotonic() - start) / len(voices)
            del listener

        print(report(results, times, listeners, elapsed, args.top))
        if args.json:
            with open(args.json, "w", encoding="utf-8") as f:
                json.dump({name: {l: {"understood": results[name][l]["understood"],
                                      "cer": results[name][l]["cer"],
                                      "misheard": ["%02d:%02d" % t for t in results[name][l]["misheard"]],
                                      "heard": {"%02d:%02d" % t: text for t, text in zip(times, transcripts[name][l])},
                                      "confusion": [[a, b, c] for (a, b), c in results[name][l]["confusion"].most_common()]}
                                  for l in listeners} for name in voices},
                          f, ensure_ascii=False, indent=1)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
