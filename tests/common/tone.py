#!/usr/bin/env python3
"""Where an MP3 of the time-coded test tone begins, how long it lasts and
whether its pitch is right.

The tone plays 300 + 100*n Hz in second n of the source, so the frequency
of the MP3's first stretch, and how far into the MP3 it changes, tell the
source second the MP3 begins at.

  tone.py FILE.mp3 [--begin S] [--length L] [--tolerance T] [--raw]

Prints "begin=… length=… pitch=ok|WRONG"; with --begin or --length, exits 1
when the MP3 is off by more than T seconds (default 0.05) or its pitch is
wrong. --raw: the encoder's own MP3, without the header that tells a
decoder to drop LAME's delay and the last frame's padding; L seconds of
sound then last as long as the whole frames LAME needs for them."""
import argparse
import array
import math
import subprocess
import sys

RATE = 44100


def decode(path):
    pcm = subprocess.run(
        ["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-ac", "1", "-ar", str(RATE),
         "-f", "s16le", "-"], check=True, stdout=subprocess.PIPE).stdout
    data = array.array("h")
    data.frombytes(pcm[: len(pcm) // 2 * 2])
    return data


def sample_rate(path):
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=sample_rate",
         "-of", "csv=p=0", path], check=True, stdout=subprocess.PIPE, text=True).stdout
    return int(out.split()[0])


def lame_length(seconds, rate):
    """How long LAME's frames for that much sound last: its delay (576 + 529
    samples) in front, the last frame filled up."""
    frame = 1152 if rate >= 32000 else 576
    return math.ceil((round(seconds * rate) + 1105) / frame) * frame / rate


def analyse(data):
    n = len(data)
    length = n / RATE
    if n < RATE // 10:
        return None, length, False
    peak = max(abs(v) for v in data) or 1
    onset = next(i for i, v in enumerate(data) if abs(v) > 0.1 * peak) / RATE
    # Upward zero crossings, interpolated; the frequency between two of them.
    cross = []
    prev = data[0]
    for i in range(1, n):
        cur = data[i]
        if prev < 0 <= cur:
            cross.append((i - 1 + (-prev) / (cur - prev)) / RATE)
        prev = cur
    inst = [(cross[k], 1.0 / (cross[k + 1] - cross[k]))
            for k in range(len(cross) - 1) if cross[k + 1] > cross[k]]
    # Stretches of one second's tone, glitches of a period or two left out.
    stretches = []  # [second, start, end, frequencies]
    for t, f in inst:
        if t < onset:
            continue
        second = round((f - 300) / 100)
        if stretches and stretches[-1][0] == second:
            stretches[-1][2] = t
            stretches[-1][3].append(f)
        else:
            stretches.append([second, t, t, [f]])
    merged = []
    for s in (s for s in stretches if s[2] - s[1] > 0.08):
        if merged and merged[-1][0] == s[0]:
            merged[-1][2] = s[2]
            merged[-1][3] += s[3]
        else:
            merged.append(s)
    if not merged:
        return None, length, False
    # The first change of second after the start tells where the start was.
    begin = float(merged[0][0])
    for s in merged[1:]:
        if s[1] > onset + 0.15:
            begin = s[0] - (s[1] - onset)
            break
    # Inner stretches last a second each, at their second's frequency.
    pitch = True
    for s in merged[1:-1]:
        want = 300 + 100 * s[0]
        got = sorted(s[3])[len(s[3]) // 2]
        if abs(got - want) > 0.02 * want or abs((s[2] - s[1]) - 1.0) > 0.06:
            pitch = False
    if len(merged) < 3:
        got = sorted(merged[0][3])[len(merged[0][3]) // 2]
        want = 300 + 100 * merged[0][0]
        pitch = abs(got - want) < 0.02 * want
    return begin, length, pitch


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mp3")
    ap.add_argument("--begin", type=float)
    ap.add_argument("--length", type=float)
    ap.add_argument("--tolerance", type=float, default=0.05)
    ap.add_argument("--raw", action="store_true")
    a = ap.parse_args()
    if a.raw and a.length is not None:
        a.length = lame_length(a.length, sample_rate(a.mp3))
    begin, length, pitch = analyse(decode(a.mp3))
    print("begin=%s length=%.3f pitch=%s" % (
        "-" if begin is None else "%.3f" % begin, length, "ok" if pitch else "WRONG"))
    bad = False
    if a.begin is not None and (begin is None or abs(begin - a.begin) > a.tolerance):
        bad = True
    if a.length is not None and abs(length - a.length) > a.tolerance:
        bad = True
    if (a.begin is not None or a.length is not None) and not pitch:
        bad = True
    sys.exit(1 if bad else 0)


main()
