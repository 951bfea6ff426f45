#!/usr/bin/python3
"""Each utterance of 44.1 kHz stereo recordings set against the clock's own rendering of it.

    monitor_rewinds.py [--strict TIMES] RENDER.wav NAME=RECORDING.raw ...

RENDER.wav is 16-bit mono at the recording's rate (bench/speak_times); it is brought to 44.1 kHz
by linear interpolation, which is close enough to the server's resampler for a 10 ms window of
speech to correlate above 0.9 where the sound is the one sent. An utterance is sound after more than
a second of quiet; it is aligned on the whole rendering at once, and each loud window of the
rendering that correlates below 0.9 with the recording at that lag is counted as damaged: a gap, a
repeat or a jump inside the utterance. With --strict, the exit status is 1 unless every
recording holds TIMES utterances, none damaged.
"""
import sys
import wave

import numpy as np

WINDOW = 441  # 10 ms


def main():
    args = sys.argv[1:]
    strict = None
    if args[:1] == ["--strict"]:
        strict = int(args[1])
        args = args[2:]
    failed = False
    with wave.open(args[0]) as w:
        ref = np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(float)
    ref = np.interp(np.arange(len(ref) * 2) / 2.0, np.arange(len(ref)), ref)
    loud = [k for k in range(0, len(ref) - WINDOW, WINDOW) if np.sqrt((ref[k:k + WINDOW] ** 2).mean()) >= 500]
    for arg in args[1:]:
        name, path = arg.split("=", 1)
        x = np.frombuffer(open(path, "rb").read(), "<i2")
        x = x[:len(x) // 2 * 2].reshape(-1, 2)[:, 0].astype(float)
        sound = np.flatnonzero(np.abs(x) > 300)
        if not len(sound):
            print("%s: silent" % name)
            failed = True
            continue
        starts = [sound[0]] + [sound[i + 1] for i in np.flatnonzero(np.diff(sound) > 44100)]
        found = []
        for s in starts:
            lo = max(0, s - 44100)
            seg = x[lo:s + len(ref) + 44100]
            if len(seg) < len(ref):
                continue
            n = 1 << int(np.ceil(np.log2(len(seg) + len(ref))))
            c = np.fft.irfft(np.fft.rfft(seg, n) * np.conj(np.fft.rfft(ref, n)), n)[:len(seg) - len(ref) + 1]
            lag = int(np.argmax(c))
            a = seg[lag:lag + len(ref)]
            bad = sum(1 for k in loud if np.dot(ref[k:k + WINDOW], a[k:k + WINDOW])
                      / np.sqrt(np.dot(ref[k:k + WINDOW], ref[k:k + WINDOW]) * np.dot(a[k:k + WINDOW], a[k:k + WINDOW]) + 1e-9) < 0.9)
            found.append(((lo + lag) / 44100.0, bad))
        damaged = sum(1 for _, bad in found if bad)
        print("%s: %d utterances, %d damaged; at s (damaged windows of %d): %s" % (
            name, len(found), damaged, len(loud), " ".join("%.1f (%d)" % f for f in found)))
        failed = failed or damaged > 0 or (strict is not None and len(found) != strict)
    return 1 if strict is not None and failed else 0


if __name__ == "__main__":
    sys.exit(main())
