#!/usr/bin/env python3
"""Damages a video the way the encoder fuzzer does: a few bytes flipped, set
or cut, chosen by a number, so that the same file and number always give the
same damage. The edits are kept as text, one per line, and can be applied
again to the same file:

    flip OFFSET MASK     the byte at OFFSET xor MASK
    set OFFSET VALUE     the byte at OFFSET becomes VALUE
    cut OFFSET LENGTH    LENGTH bytes from OFFSET are removed
    end LENGTH           the file ends after LENGTH bytes

    mutate.py FILE NUMBER OUT      damages FILE by NUMBER, prints the edits
    mutate.py --apply FILE EDITS OUT   applies the edits of a text file
"""
import random
import sys

# Values that sizes, counts and flags in headers react to.
SPECIAL = (0x00, 0xFF, 0x7F, 0x80, 0x01, 0xFE)


def place(rng, size):
    """An offset, most often in a header: the first few hundred bytes hold
    the headers of most kinds, the first kilobytes the rest and the first
    packets, and an MP4 keeps its index at the end."""
    r = rng.random()
    if r < 0.3:
        return rng.randrange(min(size, 512))
    if r < 0.55:
        return rng.randrange(min(size, 4096))
    if r < 0.7:
        return size - 1 - rng.randrange(min(size, 4096))
    return rng.randrange(size)


def choose_edits(size, number):
    """A short list of edits for a file of `size` bytes, fixed by `number`."""
    rng = random.Random(number)
    edits = []
    for _ in range(rng.choice((1, 1, 2, 2, 3, 4, 6))):
        if size <= 1:
            break
        offset = place(rng, size)
        kind = rng.random()
        if kind < 0.45:
            edits.append(("flip", offset, 1 << rng.randrange(8)))
        elif kind < 0.85:
            value = rng.choice(SPECIAL) if rng.random() < 0.6 else rng.randrange(256)
            edits.append(("set", offset, value))
        elif kind < 0.97:
            length = min(rng.choice((1, 2, 4, 8, 64, 512)), size - offset)
            edits.append(("cut", offset, length))
            size -= length
        else:
            edits.append(("end", max(1, offset)))
            size = max(1, offset)
    return edits


def apply_edits(data, edits):
    out = bytearray(data)
    for edit in edits:
        op = edit[0]
        if op == "flip" and edit[1] < len(out):
            out[edit[1]] ^= edit[2]
        elif op == "set" and edit[1] < len(out):
            out[edit[1]] = edit[2]
        elif op == "cut":
            del out[edit[1]:edit[1] + edit[2]]
        elif op == "end":
            del out[edit[1]:]
    return bytes(out)


def format_edits(edits):
    return "".join(" ".join(str(x) for x in e) + "\n" for e in edits)


def parse_edits(text):
    edits = []
    for line in text.splitlines():
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        edits.append((words[0],) + tuple(int(w, 0) for w in words[1:]))
    return edits


def main(argv):
    if len(argv) == 5 and argv[1] == "--apply":
        with open(argv[2], "rb") as f:
            data = f.read()
        with open(argv[3]) as f:
            edits = parse_edits(f.read())
        with open(argv[4], "wb") as f:
            f.write(apply_edits(data, edits))
        return 0
    if len(argv) == 4:
        with open(argv[1], "rb") as f:
            data = f.read()
        edits = choose_edits(len(data), int(argv[2]))
        with open(argv[3], "wb") as f:
            f.write(apply_edits(data, edits))
        sys.stdout.write(format_edits(edits))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
