#!/usr/bin/env python3
"""Writes the two result sounds of the door: result_success.wav and result_failure.wav.

Run from anywhere: python3 make_result_sounds.py [output directory]. The output is deterministic,
so running it again reproduces the committed files byte for byte. Mono, 16-bit PCM, 22050 Hz: the
format QSoundEffect plays on every platform.

Success: two short rising tones (a bright "ding-ding"). Failure: two low, buzzing pulses. They
differ in pitch, in direction and in timbre, so that each is recognised in a noisy hall without
looking at the screen.
"""
import math
import os
import struct
import sys
import wave

RATE = 22050
PEAK = 0.6 * 32767


def envelope(i, n, attack, release):
    """Short linear fades at both ends, so that no tone starts or stops with a click."""
    a = int(attack * RATE)
    r = int(release * RATE)
    if i < a:
        return i / a
    if i >= n - r:
        return max(0.0, (n - i) / r)
    return 1.0


def tone(freq, seconds, harmonics):
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        v = sum(amp * math.sin(2 * math.pi * freq * k * t) for k, amp in harmonics)
        out.append(v * envelope(i, n, 0.005, 0.03))
    return out


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def write(path, samples):
    top = max(abs(s) for s in samples) or 1.0
    frames = b"".join(struct.pack("<h", int(round(s / top * PEAK))) for s in samples)
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(frames)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    pure = [(1, 1.0), (2, 0.15)]
    # Odd harmonics give the failure pulses a square-ish, buzzing edge.
    buzz = [(1, 1.0), (3, 0.45), (5, 0.25), (7, 0.12)]
    success = tone(1046.5, 0.09, pure) + silence(0.02) + tone(1568.0, 0.14, pure)
    failure = tone(196.0, 0.16, buzz) + silence(0.06) + tone(196.0, 0.22, buzz)
    write(os.path.join(out_dir, "result_success.wav"), success)
    write(os.path.join(out_dir, "result_failure.wav"), failure)


if __name__ == "__main__":
    main()
