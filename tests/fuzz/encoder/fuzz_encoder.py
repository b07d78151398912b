#!/usr/bin/env python3
"""Feeds damaged videos to an encoder with the program's own command lines
and keeps what goes wrong.

    fuzz_encoder.py ENCODER SEEDS OUT [--seconds N] [--jobs N] [--start N] [--only KIND,...]
    fuzz_encoder.py --shrink ENCODER FINDING...

Each run takes the next seed video (SEEDS/KIND.EXT), damages it with
mutate.py by a run number, and runs ENCODER on it as the program does, the
whole file and a clip (-ss 1 -endpos 1) in turn. A run is clean, a sanitizer
report (AddressSanitizer or UBSan), a signal, or a hang: no exit within a
limit well above the time the seeds take, after which it is ended with
SIGKILL (a spinning encoder ignores SIGTERM); where gdb is at hand the hung
encoder's stack is taken first. Each distinct finding (kind, seed kind and
the top frame or crash site) is kept in OUT/findings/NAME/: the damaged file,
the edits that made it, and the report. A summary of runs and findings per
seed kind ends the run and is kept in OUT/summary.txt; the exit status is 1
when the run gave a finding.

--shrink cuts the damaged file of each finding folder to the shortest start
that still gives the same finding (a hang stays a hang), then leaves out
pieces from within while it still does, to keep it as a small test file;
the cuts are added to its edits.
"""
import argparse
import collections
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mutate  # noqa: E402

OPTIONS = ["-oac", "mp3lame", "-ovc", "copy", "-of", "rawaudio"]
CLIP = ["-ss", "1", "-endpos", "1"]
KINDS = ("asan", "ubsan", "signal", "hang")

SANITIZER_ENV = {
    # The encoder leaves its memory to the exit; a damaged size asks for
    # more than there is, which the C library answers with NULL as well.
    "ASAN_OPTIONS": "detect_leaks=0:allocator_may_return_null=1:symbolize=1",
    "UBSAN_OPTIONS": "print_stacktrace=1",
}

ASAN_RE = re.compile(r"ERROR: AddressSanitizer: ([\w-]+)")
FRAME_RE = re.compile(r"^\s*#\d+ 0x[0-9a-f]+ in (\S+)(?: (\S+))?", re.M)
UBSAN_RE = re.compile(r"^(\S+?):(\d+):\d+: runtime error: (.*)$", re.M)
READER_RE = re.compile(r"^(.*) file format detected\.", re.M)
GDB_FRAME_RE = re.compile(r"^#\d+\s+(?:0x[0-9a-f]+ in )?(\S+) \(.*?\)(?: at (\S+))?", re.M)


def command(encoder, video, output, clip):
    return [encoder] + OPTIONS + (CLIP if clip else []) + [video, "-o", output]


def source_name(path):
    """A source file as its place in the tree, without the build folder."""
    for marker in ("/mplayer/", "/src/"):
        if marker in path:
            return path.split(marker, 1)[1]
    return os.path.basename(path)


def own_frame(text):
    """The first stack frame of a sanitizer report that is not the
    sanitizer's own (its interceptors of memcpy and the like)."""
    for m in FRAME_RE.finditer(text):
        func, where = m.group(1), m.group(2) or ""
        if func.startswith(("__interceptor_", "__asan", "__sanitizer", "__ubsan", "__GI_")):
            continue
        if "libsanitizer" in where or "libasan" in where or "libubsan" in where:
            continue
        return at(func, where)
    return "?"


def at(func, where):
    """A frame as function@file: MPlayer has many a function named init."""
    name = os.path.basename(where.split(":")[0]) if where else ""
    return "%s@%s" % (func, name) if name else func


def hang_stack(pid):
    """The stack of a running process, from gdb; empty without gdb."""
    if not shutil.which("gdb"):
        return ""
    try:
        r = subprocess.run(["gdb", "-nx", "-batch", "-p", str(pid), "-ex", "bt 30"],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=60)
        return r.stdout.decode("utf-8", "replace")
    except (subprocess.TimeoutExpired, OSError):
        return ""


def hang_site(stack, log):
    """Where a hung encoder spins: the innermost frame of a reader
    (libmpdemux/demux_*), else of the encoder's own code outside its file
    layer, else of its own code at all; without a stack, the reader that had
    opened the file."""
    own = [(m.group(1), m.group(2)) for m in GDB_FRAME_RE.finditer(stack)
           if m.group(2) and not m.group(2).startswith(("../", "/"))]
    for wanted in (lambda f: f.startswith("libmpdemux/demux_"),
                   lambda f: not f.startswith("stream/"),
                   lambda f: True):
        for func, where in own:
            if wanted(where):
                return at(func, where)
    readers = READER_RE.findall(log)
    return "reader " + readers[-1] if readers else "no reader"


def ubsan_sites(log):
    return ["%s:%s" % (source_name(m.group(1)), m.group(2)) for m in UBSAN_RE.finditer(log)]


def classify(log, rc, hung, stack, baseline=()):
    """(kind, detail, site) of one run; kind None for a clean one. UBSan
    reports at the sites of `baseline` (the ones the undamaged seeds give
    too) do not count."""
    m = ASAN_RE.search(log)
    if m:
        return "asan", m.group(1), own_frame(log[m.start():])
    if rc is not None and rc < 0:
        sig = signal.Signals(-rc).name
        return "signal", sig, own_frame(log) if FRAME_RE.search(log) else hang_site("", log)
    if hung:
        return "hang", "no exit", hang_site(stack, log)
    for m in UBSAN_RE.finditer(log):
        site = "%s:%s" % (source_name(m.group(1)), m.group(2))
        if site not in baseline:
            return "ubsan", m.group(3), site
    return None, "", ""


def slug(text):
    return re.sub(r"[^A-Za-z0-9_.-]+", "_", text).strip("_")[:60] or "x"


class Fuzzer:
    def __init__(self, args):
        self.encoder = os.path.abspath(args.encoder)
        self.out = os.path.abspath(args.out)
        self.findings_dir = os.path.join(self.out, "findings")
        self.seeds = []
        for name in sorted(os.listdir(args.seeds)):
            path = os.path.join(args.seeds, name)
            if os.path.isfile(path) and not name.startswith(".") and (
                    not args.only or os.path.splitext(name)[0] in args.only.split(",")):
                with open(path, "rb") as f:
                    self.seeds.append((os.path.splitext(name)[0], name, f.read()))
        if not self.seeds:
            raise SystemExit("no seed videos in %s" % args.seeds)
        self.args = args
        self.env = dict(os.environ, **SANITIZER_ENV)
        self.lock = threading.Lock()
        self.next = 0
        self.runs = collections.Counter()           # seed kind -> runs
        self.outcomes = collections.Counter()       # (seed kind, kind) -> runs
        self.findings = {}                          # key -> folder
        self.hits = collections.Counter()           # key -> runs
        self.limit = args.limit
        self.baseline = set()                       # UBSan sites of the seeds
        self.stacks = True                          # take a hung encoder's stack

    def run_once(self, work, seed, data, clip, limit):
        """Runs the encoder on `data`; (log, rc, hung, seconds, stack)."""
        ext = os.path.splitext(seed[1])[1]
        video = os.path.join(work, "in" + ext)
        output = os.path.join(work, "out.mp3")
        with open(video, "wb") as f:
            f.write(data)
        logpath = os.path.join(work, "log")
        started = time.monotonic()
        with open(logpath, "wb") as log:
            p = subprocess.Popen(command(self.encoder, video, output, clip), stdin=subprocess.DEVNULL,
                                 stdout=log, stderr=subprocess.STDOUT, env=self.env, cwd=work,
                                 start_new_session=True)
            hung, stack = False, ""
            try:
                rc = p.wait(timeout=limit)
            except subprocess.TimeoutExpired:
                hung = True
                stack = hang_stack(p.pid) if self.stacks else ""
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
                rc = None
        seconds = time.monotonic() - started
        with open(logpath, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        for path in (video, output, logpath):
            if os.path.exists(path):
                os.remove(path)
        return text, rc, hung, seconds, stack

    def calibrate(self):
        """Runs every seed as it is, both ways; the limit for a hang is well
        above the slowest of them."""
        work = tempfile.mkdtemp(prefix="calibrate-", dir=self.out)
        slowest = 0.0
        for seed in self.seeds:
            for clip in (False, True):
                log, rc, hung, seconds, _ = self.run_once(work, seed, seed[2], clip, 120)
                self.baseline.update(ubsan_sites(log))
                kind, detail, site = classify(log, rc, hung, "", self.baseline)
                slowest = max(slowest, seconds)
                if kind or rc != 0:
                    print("seed %s (%s) is not clean: exit %s %s %s %s" %
                          (seed[1], "clip" if clip else "whole", rc, kind or "", detail, site))
        shutil.rmtree(work, ignore_errors=True)
        if self.limit is None:
            self.limit = max(20.0, 10 * slowest)
        print("seeds take up to %.1f s; a run is a hang after %.0f s" % (slowest, self.limit))
        if self.baseline:
            print("UBSan reports on the undamaged seeds too, not counted: %s" %
                  ", ".join(sorted(self.baseline)))
        sys.stdout.flush()

    def keep(self, key, seed, number, edits, data, clip, log, rc, seconds, stack):
        kind, container, site = key
        name = slug("%s-%s-%s" % (kind, container, site))
        folder = os.path.join(self.findings_dir, name)
        os.makedirs(folder, exist_ok=True)
        ext = os.path.splitext(seed[1])[1]
        with open(os.path.join(folder, "input" + ext), "wb") as f:
            f.write(data)
        with open(os.path.join(folder, "edits.txt"), "w") as f:
            f.write("# seed %s, run number %d\n" % (seed[1], number))
            f.write(mutate.format_edits(edits))
        report = log
        m = ASAN_RE.search(log) or UBSAN_RE.search(log)
        if m:  # the report itself, not the progress before it
            report = log[max(0, log.rfind("\n", 0, max(0, m.start() - 2000)) + 1):]
        elif len(log) > 6000:
            report = "...\n" + log[-6000:]
        with open(os.path.join(folder, "report.txt"), "w") as f:
            f.write("kind: %s\nseed: %s\nsite: %s\n" % (kind, seed[1], site))
            f.write("ubsan baseline: %s\n" % " ".join(sorted(self.baseline)))
            f.write("command: %s\n" % " ".join(command("mencoder", "input" + ext, "out.mp3", clip)))
            f.write("exit: %s after %.1f s\n\n" % ("killed (no exit)" if rc is None else rc, seconds))
            if stack:
                f.write("stack of the hung encoder:\n%s\n" % stack)
            f.write(report)
        return folder

    def worker(self, deadline):
        work = tempfile.mkdtemp(prefix="run-", dir=self.out)
        try:
            while time.monotonic() < deadline:
                with self.lock:
                    i = self.next
                    self.next += 1
                seed = self.seeds[i % len(self.seeds)]
                clip = (i // len(self.seeds)) % 2 == 1
                number = self.args.start + i
                edits = mutate.choose_edits(len(seed[2]), number)
                data = mutate.apply_edits(seed[2], edits)
                log, rc, hung, seconds, stack = self.run_once(work, seed, data, clip, self.limit)
                kind, detail, site = classify(log, rc, hung, stack, self.baseline)
                container = seed[0]
                with self.lock:
                    self.runs[container] += 1
                    self.outcomes[(container, kind or "clean")] += 1
                    if not kind:
                        continue
                    key = ("%s-%s" % (kind, detail) if kind in ("asan", "signal") else kind,
                           container, site)
                    self.hits[key] += 1
                    if key in self.findings:
                        continue
                    self.findings[key] = self.keep(key, seed, number, edits, data, clip, log, rc,
                                                   seconds, stack)
                    print("new finding: %s %s %s (run %d, %s)" %
                          (key[0], container, site, number, "clip" if clip else "whole"))
                    sys.stdout.flush()
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def summary(self, seconds):
        lines = []
        total = sum(self.runs.values())
        lines.append("%d runs in %.0f s on %d jobs, start number %d, hang limit %.0f s" %
                     (total, seconds, self.args.jobs, self.args.start, self.limit))
        if self.baseline:
            lines.append("UBSan sites every seed reports, not counted: " +
                         ", ".join(sorted(self.baseline)))
        lines.append("runs per seed kind and outcome (distinct findings in brackets):")
        head = "%-11s %6s %6s" % ("kind", "runs", "clean") + "".join("%12s" % k for k in KINDS)
        lines.append(head)
        for container in sorted(self.runs):
            row = "%-11s %6d %6d" % (container, self.runs[container],
                                     self.outcomes[(container, "clean")])
            for k in KINDS:
                distinct = sum(1 for key in self.findings
                               if key[1] == container and key[0].split("-")[0] == k)
                row += "%12s" % ("%d [%d]" % (self.outcomes[(container, k)], distinct))
            lines.append(row)
        lines.append("findings (%d):" % len(self.findings))
        for key in sorted(self.findings):
            lines.append("  %-26s %-10s %-36s %4d runs  %s" %
                         (key[0], key[1], key[2], self.hits[key],
                          os.path.relpath(self.findings[key], self.out)))
        text = "\n".join(lines) + "\n"
        with open(os.path.join(self.out, "summary.txt"), "w") as f:
            f.write(text)
        return text


def shrink(encoder, folder, limit):
    """Cuts a finding's file to the shortest start that still gives it."""
    with open(os.path.join(folder, "report.txt")) as f:
        head = dict(line.split(": ", 1) for line in f.read().split("\n\n", 1)[0].splitlines()
                    if ": " in line)
    video = [n for n in os.listdir(folder) if n.startswith("input.")][0]
    with open(os.path.join(folder, video), "rb") as f:
        data = f.read()
    clip = "-ss" in head["command"]
    seed = (head["seed"].rsplit(".", 1)[0], head["seed"], data)
    args = argparse.Namespace(encoder=encoder, out=tempfile.mkdtemp(prefix="shrink-"), seeds=folder,
                              limit=limit)
    fuzzer = Fuzzer.__new__(Fuzzer)
    fuzzer.encoder, fuzzer.env = os.path.abspath(encoder), dict(os.environ, **SANITIZER_ENV)
    fuzzer.stacks = False  # a hang stays a hang wherever it spins
    baseline = set(head.get("ubsan baseline", "").split())

    def same(candidate):
        log, rc, hung, _, stack = fuzzer.run_once(args.out, seed, candidate, clip, limit)
        kind, detail, site = classify(log, rc, hung, stack, baseline)
        if kind == "hang":
            return head["kind"] == "hang"
        return (head["kind"] in ("%s-%s" % (kind, detail), kind) and
                head["site"] in (site, site.split("@")[0]))

    if not same(data):
        print("%s: does not give its finding again" % folder)
        return
    lo, hi = 0, len(data)
    while hi - lo > max(16, hi // 64):
        mid = (lo + hi) // 2
        if same(data[:mid]):
            hi = mid
        else:
            lo = mid
    cuts = [("end", hi)] if hi < len(data) else []
    small = data[:hi]
    # Then pieces from within (an MP4 keeps its index at the end): halves,
    # quarters and so on down to a sixteenth, each left out if the finding
    # stays without it.
    for parts in (2, 4, 8, 16):
        piece = len(small) // parts
        if piece < 256:
            break
        at = 0
        while at + piece <= len(small):
            candidate = small[:at] + small[at + piece:]
            if same(candidate):
                small = candidate
                cuts.append(("cut", at, piece))
            else:
                at += piece
    shutil.rmtree(args.out, ignore_errors=True)
    if cuts:
        with open(os.path.join(folder, video), "wb") as f:
            f.write(small)
        with open(os.path.join(folder, "edits.txt"), "a") as f:
            f.write(mutate.format_edits(cuts))
    print("%s: %d of %d bytes" % (folder, len(small), len(data)))


def main():
    if len(sys.argv) > 3 and sys.argv[1] == "--shrink":
        for folder in sys.argv[3:]:
            shrink(sys.argv[2], folder, 10.0)
        return 0
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("encoder")
    ap.add_argument("seeds")
    ap.add_argument("out")
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--start", type=int, default=None,
                    help="the first run number (default: from the clock)")
    ap.add_argument("--only", default="",
                    help="seed kinds to fuzz, with commas (default: all)")
    ap.add_argument("--limit", type=float, default=None,
                    help="seconds until a run is a hang (default: from the seeds)")
    args = ap.parse_args()
    if args.start is None:
        args.start = int(time.time()) % 1000000 * 1000
    os.makedirs(args.out, exist_ok=True)
    fuzzer = Fuzzer(args)
    # The folder holds this run's findings; the last run's stay beside it.
    if os.path.isdir(fuzzer.findings_dir):
        shutil.rmtree(fuzzer.findings_dir + ".previous", ignore_errors=True)
        os.rename(fuzzer.findings_dir, fuzzer.findings_dir + ".previous")
    print("fuzzing %s with %d seeds for %.0f s on %d jobs; findings in %s" %
          (fuzzer.encoder, len(fuzzer.seeds), args.seconds, args.jobs, fuzzer.findings_dir))
    started = time.monotonic()
    fuzzer.calibrate()
    deadline = started + args.seconds
    threads = [threading.Thread(target=fuzzer.worker, args=(deadline,)) for _ in range(args.jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    sys.stdout.write(fuzzer.summary(time.monotonic() - started))
    return 1 if fuzzer.findings else 0


if __name__ == "__main__":
    sys.exit(main())
