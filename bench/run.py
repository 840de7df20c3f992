#!/usr/bin/env python3
"""Times the golomb coders against cat, zstd and gzip on four 64 MiB data
sets and prints tables: wall and CPU medians, the ratios that matter and
peak memory, for the default run (one thread a core, up to four) and for
1, 2 and 4 threads, each kernel; the start of a run on a 300-byte file; the
library's one-shot calls buffer to buffer beside libzstd's; and the Python
module's calls beside the standard library's zlib and lzma.

usage: bench/run.py [build folder] [runs] [--large]

--large adds the text set repeated to 1 GiB, to show that the rate and the
memory of a run do not depend on the input's size.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import chart

HERE = os.path.dirname(os.path.abspath(__file__))
SETS = ["text", "binary", "geometric", "uniform"]
MIB = 1024 * 1024
LARGE_COPIES = 16


def medians(commands, runs, outputs, patterns=()):
    """Median wall and CPU (user + system) seconds of each command. The
    commands take turns, one run each per round in a rotating order, after a
    round that only warms the caches: a slow spell of a shared machine then
    falls on every command alike instead of on whichever ran during it, and
    the ratios between them hold. The outputs are removed before every run,
    so no tool pays for truncating the previous run's file; so are the files
    that the shell `patterns` match."""
    prepare = "rm -f " + " ".join(["'%s'" % o for o in outputs] + list(patterns))
    walls = [[] for _ in commands]
    cpus = [[] for _ in commands]
    with tempfile.NamedTemporaryFile(suffix=".json") as export:
        for turn in range(runs + 1):
            order = [(turn + i) % len(commands) for i in range(len(commands))]
            run = subprocess.run(["hyperfine", "--style", "none", "-r", "1", "--prepare", prepare,
                                  "--export-json", export.name] + [commands[i] for i in order],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if run.returncode != 0:
                sys.exit(run.stderr)
            with open(export.name) as f:
                results = json.load(f)["results"]
            if turn > 0:
                for i, result in zip(order, results):
                    walls[i].append(result["times"][0])
                    cpus[i].append(result["user"] + result["system"])
    return [(statistics.median(w), statistics.median(c)) for w, c in zip(walls, cpus)]


def peak_mib(command):
    """Peak resident size of one run of a shell command. GNU time runs it
    from a small process of its own: a process forked from this script would
    start out with the script's own pages counted."""
    with tempfile.NamedTemporaryFile(suffix=".txt") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, "sh", "-c", command],
                       check=True, stdout=subprocess.DEVNULL)
        return int(open(report.name).read().split()[-1]) / 1024


def q(path):
    return "'%s'" % path


def wall_once(command):
    """Wall seconds of one run of a shell command."""
    start = time.monotonic()
    subprocess.run(command, shell=True, check=True)
    return time.monotonic() - start


def output_folder(data):
    """Where the timed runs write, and what it is: a folder on tmpfs, so
    that neither the disk's writeback nor a file system's journal blurs the
    figures, which then time the tools and the page cache; the data's own
    folder where /dev/shm is not a tmpfs this can write to."""
    shm = "/dev/shm"
    with open("/proc/mounts") as f:
        mounts = [line.split() for line in f]
    if any(m[1] == shm and m[2] == "tmpfs" for m in mounts if len(m) > 2) and \
            os.access(shm, os.W_OK):
        return tempfile.mkdtemp(prefix="golomb-bench-", dir=shm), "tmpfs"
    return data, "the data's file system"


class Bench:
    def __init__(self, build, runs, outputs, written):
        self.runs = runs
        # The folder the timed runs write to, and what it is.
        self.outputs = outputs
        self.written = written
        app = os.path.join(build, "app")
        self.classic_decode = os.path.join(app, "golomb-decode")
        self.classic_encode = os.path.join(app, "golomb-encode")
        self.golomb = os.path.join(app, "golomb")
        self.rows = []
        # For the chart: xz's times, timed once each (its encoder takes half
        # a minute a set), and every tool's compressed size.
        self.xz = {}
        self.sizes = {}
        # The wall time of a whole run on a tiny file: what every run pays
        # before its data (start, libraries, the first pages).
        self.start = 0.0

    def measure(self, name, src):
        """Encodes `src` with every tool, checks the round trip and times
        both directions."""
        gol, gz, zst, xz = src + ".gol", src + ".gz", src + ".zst", src + ".xz"
        out = os.path.join(self.outputs, os.path.basename(src) + ".out")
        subprocess.run([self.classic_encode, src, gol], check=True, stdout=subprocess.DEVNULL)
        subprocess.run("gzip -c %s > %s" % (q(src), q(gz)), shell=True, check=True)
        subprocess.run(["zstd", "-q", "-f", src, "-o", zst], check=True)
        subprocess.run([self.classic_decode, gol, out], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmp", src, out], check=True)
        size = os.path.getsize(src)
        self.xz[(name, "encode")] = wall_once("xz -c %s > %s" % (q(src), q(xz)))
        self.xz[(name, "decode")] = wall_once("xz -dc %s > %s" % (q(xz), q(out)))
        for tool, path in (("golomb", gol), ("zstd", zst), ("gzip", gz), ("xz", xz)):
            self.sizes[(name, tool)] = os.path.getsize(path) / size
        generic = "GOLOMB_DISABLE_CPU_FEATURES=1 "

        decode = {
            "golomb": "%s %s %s" % (q(self.classic_decode), q(gol), q(out)),
            "golomb -T1": "%s -T1 -dc %s > %s" % (q(self.golomb), q(gol), q(out)),
            "golomb -T2": "%s -T2 -dc %s > %s" % (q(self.golomb), q(gol), q(out)),
            "golomb -T4": "%s -T4 -dc %s > %s" % (q(self.golomb), q(gol), q(out)),
            "golomb -T0": "%s -T0 -dc %s > %s" % (q(self.golomb), q(gol), q(out)),
            "golomb -T1 generic": "%s%s -T1 -dc %s > %s" % (generic, q(self.golomb), q(gol),
                                                           q(out)),
            "golomb -T0 generic": "%s%s -T0 -dc %s > %s" % (generic, q(self.golomb), q(gol),
                                                           q(out)),
            "zstd": "zstd -q -dc %s > %s" % (q(zst), q(out)),
            "gzip": "gzip -dc %s > %s" % (q(gz), q(out)),
            "cat": "cat %s > %s" % (q(src), q(out)),
        }
        self.direction(name, "decode", size, decode, [out])
        encode = {
            "golomb": "%s %s %s" % (q(self.classic_encode), q(src), q(out)),
            "golomb -T1": "%s -T1 -c %s > %s" % (q(self.golomb), q(src), q(out)),
            "golomb -T2": "%s -T2 -c %s > %s" % (q(self.golomb), q(src), q(out)),
            "golomb -T4": "%s -T4 -c %s > %s" % (q(self.golomb), q(src), q(out)),
            "golomb -T0": "%s -T0 -c %s > %s" % (q(self.golomb), q(src), q(out)),
            "golomb -T1 generic": "%s%s -T1 -c %s > %s" % (generic, q(self.golomb), q(src),
                                                          q(out)),
            "golomb -T0 generic": "%s%s -T0 -c %s > %s" % (generic, q(self.golomb), q(src),
                                                          q(out)),
            "zstd": "zstd -q -c %s > %s" % (q(src), q(out)),
            "gzip": "gzip -c %s > %s" % (q(src), q(out)),
            "cat": "cat %s > %s" % (q(src), q(out)),
        }
        self.direction(name, "encode", size, encode, [out])
        os.remove(out)

    def direction(self, name, direction, size, commands, outputs):
        tools = list(commands)
        times = dict(zip(tools, medians([commands[t] for t in tools], self.runs, outputs)))
        for tool in tools:
            wall, cpu = times[tool]
            peak = peak_mib(commands[tool])
            ratios = None
            if tool.startswith("golomb"):
                ratios = (wall / times["cat"][0], wall / times["zstd"][0],
                          cpu / times["zstd"][1], wall / times["gzip"][0])
            self.rows.append((name, direction, tool, wall, cpu, size / MIB / wall, ratios, peak))

    def print_table(self):
        print("\nMedians of %d runs taking turns; MiB/s of restored data; ratios = golomb / "
              "other" % self.runs)
        print("| data | way | tool | wall ms | CPU ms | MiB/s | wall / cat | wall / zstd "
              "| CPU / zstd | wall / gzip | peak RSS MiB |")
        print("|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
        for name, direction, tool, wall, cpu, rate, ratios, peak in self.rows:
            shown = ["%.2f" % r for r in ratios] if ratios else [""] * 4
            print("| %s | %s | %s | %.1f | %.1f | %.0f | %s | %.1f |" % (
                name, direction, tool, wall * 1000, cpu * 1000, rate, " | ".join(shown), peak))


def startup(bench, data):
    """The whole run on a 300-byte file: start, read, decode, write."""
    small = os.path.join(data, "small")
    with open(os.path.join(data, "text"), "rb") as f:
        text = f.read(300)
    with open(small, "wb") as f:
        f.write(text)
    subprocess.run("%s -c %s > %s.gol && zstd -q -f %s -o %s.zst" % (
        q(bench.golomb), q(small), q(small), q(small), q(small)), shell=True, check=True)
    commands = ["%s -dc %s.gol" % (q(bench.golomb), q(small)),
                "zstd -q -dc %s.zst" % q(small),
                "cat %s" % q(small)]
    times = medians(commands, bench.runs * 20, [])
    bench.start = times[0][0]
    print("\nA 300-byte file restored to standard output: medians of %d runs" % (bench.runs * 20))
    print("| tool | wall ms | CPU ms | wall / zstd |")
    print("|---|---:|---:|---:|")
    for tool, (wall, cpu) in zip(["golomb -dc", "zstd -dc", "cat"], times):
        print("| %s | %.2f | %.2f | %.2f |" % (tool, wall * 1000, cpu * 1000, wall / times[1][0]))


# Timed in a Python of Debian's own, with the package from the build tree:
# CPU seconds of each call alone, the median of `runs`; the standard
# library's coders once each, since lzma takes half a minute a set.
PYTHON_TIMING = r"""
import json, lzma, statistics, sys, time, zlib
import golomb
path, runs = sys.argv[1], int(sys.argv[2])
data = open(path, "rb").read()
def cpu(call, times):
    spent = []
    for _ in range(times):
        start = time.process_time()
        call()
        spent.append(time.process_time() - start)
    return statistics.median(spent)
packed = golomb.compress(data)
assert golomb.decompress(packed) == data
# As a stream consumer drains it: each piece written on and dropped.
def drain(piece, keep=None):
    decompressor = golomb.GolombDecompressor()
    out = decompressor.decompress(packed, piece)
    while True:
        if keep is not None:
            keep.append(out)
        if decompressor.eof:
            return
        out = decompressor.decompress(b"", piece)
kept = []
drain(65536, kept)
assert b"".join(kept) == data
del kept
zpacked = zlib.compress(data)
xpacked = lzma.compress(data)
print(json.dumps({
    "golomb.compress": cpu(lambda: golomb.compress(data), runs),
    "golomb.decompress": cpu(lambda: golomb.decompress(packed), runs),
    "pieces": cpu(lambda: drain(65536), runs),
    "zlib.compress": cpu(lambda: zlib.compress(data), 1),
    "zlib.decompress": cpu(lambda: zlib.decompress(zpacked), 1),
    "lzma.compress": cpu(lambda: lzma.compress(data), 1),
    "lzma.decompress": cpu(lambda: lzma.decompress(xpacked), 1),
}))
"""


def python_calls(bench, build, data):
    """The module's calls against golomb -T1's CPU on the same sets."""
    package = os.path.join(build, "python")
    if not os.path.isdir(os.path.join(package, "golomb")):
        print("\n(no Python package in %s: its table is left out)" % package)
        return
    print("\nPython calls, CPU ms (medians of %d for golomb); ratio = call / golomb -T1 CPU;"
          " pieces = GolombDecompressor drained 64 KiB a call" % bench.runs)
    print("| data | golomb.compress | ratio | golomb.decompress | ratio | pieces | zlib.compress "
          "| zlib.decompress | lzma.compress | lzma.decompress |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for name in SETS:
        run = subprocess.run(["/usr/bin/python3", "-c", PYTHON_TIMING, os.path.join(data, name),
                              str(bench.runs)], env=dict(os.environ, PYTHONPATH=package),
                             check=True, stdout=subprocess.PIPE, text=True)
        t = json.loads(run.stdout)
        one = {(row[0], row[1]): row[4] for row in bench.rows if row[2] == "golomb -T1"}
        print("| %s | %.1f | %.2f | %.1f | %.2f | %.1f | %.1f | %.1f | %.1f | %.1f |" % (
            name, t["golomb.compress"] * 1000, t["golomb.compress"] / one[(name, "encode")],
            t["golomb.decompress"] * 1000, t["golomb.decompress"] / one[(name, "decode")],
            t["pieces"] * 1000,
            t["zlib.compress"] * 1000, t["zlib.decompress"] * 1000,
            t["lzma.compress"] * 1000, t["lzma.decompress"] * 1000))


MANY_FILES = 3000


def many_files(bench, data):
    """3,000 files of 1 to 256 KiB drawn from the system's own folders,
    compressed and restored each way, every run starting with no outputs."""
    import random
    import shutil
    root = os.path.join(data, "many")
    folders = {name: os.path.join(root, name) for name in ("gol", "zst", "from-gol", "from-zst")}
    if not os.path.isdir(folders["from-zst"]):
        found = []
        for top in ("/usr/share", "/usr/lib", "/usr/include"):
            for folder, _, names in os.walk(top):
                for name in names:
                    path = os.path.join(folder, name)
                    if not os.path.islink(path) and 1024 <= os.path.getsize(path) <= 256 * 1024:
                        found.append(path)
        found.sort()
        random.Random(1).shuffle(found)
        for folder in folders.values():
            os.makedirs(folder, exist_ok=True)
        for i, path in enumerate(found[:MANY_FILES]):
            for name in ("gol", "zst"):
                shutil.copyfile(path, os.path.join(folders[name], "f%04d" % i))
        subprocess.run("cd %s && %s -k f* && mv *.gol %s" % (
            q(folders["gol"]), q(bench.golomb), q(folders["from-gol"])), shell=True, check=True)
        subprocess.run("cd %s && zstd -q -k f* && mv *.zst %s" % (
            q(folders["zst"]), q(folders["from-zst"])), shell=True, check=True)
    total = sum(os.path.getsize(os.path.join(folders["gol"], n))
                for n in os.listdir(folders["gol"]) if not n.endswith(".gol"))
    print("\n%d files, %.1f MB: medians of %d runs, each starting with no outputs"
          % (MANY_FILES, total / 1e6, bench.runs))
    print("| run | golomb wall ms | zstd wall ms | golomb / zstd |")
    print("|---|---:|---:|---:|")
    for title, tools, clear in (
            ("compress all", [
                "cd %s && %s -k f*" % (q(folders["gol"]), q(bench.golomb)),
                "cd %s && zstd -q -k f*" % q(folders["zst"])],
             ["%s/*.gol" % folders["gol"], "%s/*.zst" % folders["zst"]]),
            ("restore all", [
                "cd %s && %s -d -k *.gol" % (q(folders["from-gol"]), q(bench.golomb)),
                "cd %s && zstd -q -d -k *.zst" % q(folders["from-zst"])],
             ["%s/f????" % folders["from-gol"], "%s/f????" % folders["from-zst"]])):
        (golomb, _), (zstd, _) = medians(tools, bench.runs, [], clear)
        print("| %s | %.0f | %.0f | %.2f |" % (title, golomb * 1000, zstd * 1000, golomb / zstd))


def small_calls(build):
    """The library's calls on 100 bytes, from the in-memory benchmark."""
    binary = os.path.join(build, "bench", "decode_core_bench")
    run = subprocess.run([binary, "--benchmark_filter=Small", "--benchmark_format=json"],
                         check=True, stdout=subprocess.PIPE, text=True)
    print("\nThe library on 100 bytes of text")
    print("| call | ns |")
    print("|---|---:|")
    for result in json.loads(run.stdout)["benchmarks"]:
        print("| %s | %.0f |" % (result["name"], result["real_time"]))


def memory_calls(build, data, runs):
    """The public one-shot calls, buffer to buffer on one core, beside
    libzstd's ZSTD_decompress and ZSTD_compress (level 3) on the same
    buffers."""
    binary = os.path.join(build, "bench", "memory_bench")
    print("\nBuffer to buffer on one pinned core: medians of %d calls, ms; the generic "
          "kernel is the same code with GOLOMB_DISABLE_CPU_FEATURES=1" % runs)
    print("| data | kernel | golomb_decode | reused context | ZSTD_decompress | ratio | "
          "ns a symbol | golomb_encode | ZSTD_compress | ratio | "
          "64 KiB pieces: golomb_decode | reused context |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    found = {}
    for name, kernel in [(n, k) for n in SETS for k in ("processor's", "generic")]:
        env = dict(os.environ)
        if kernel == "generic":
            env["GOLOMB_DISABLE_CPU_FEATURES"] = "1"
        run = subprocess.run(["taskset", "-c", "0", binary, os.path.join(data, name), str(runs)],
                             check=True, stdout=subprocess.PIPE, text=True, env=env)
        t = json.loads(run.stdout)
        found[(name, kernel)] = t
        print("| %s | %s | %.1f | %.1f | %.1f | %.2f | %.2f | %.1f | %.1f | %.2f | %.1f | %.1f |" % (
            name, kernel, t["golomb_decode"], t["golomb_decoder_decode"], t["zstd_decompress"],
            t["golomb_decode"] / t["zstd_decompress"],
            t["golomb_decode"] * 1e6 / t["symbols"], t["golomb_encode"], t["zstd_compress"],
            t["golomb_encode"] / t["zstd_compress"], t["pieces_golomb_decode"],
            t["pieces_golomb_decoder_decode"]))
    return found


MODELLED_THREADS = (4, 16, 64)


def stage_costs(bench, data, memory):
    """A restore's stages measured apart, and what they give on N cores.
    Reading the file and writing the output are each done in turn, one
    block at a time, by whichever thread is free; decoding blocks spreads
    over every thread. So N threads take at least the longer of the two
    copies, and at least all the work over N, after the start every run
    pays: a model, set beside the measured runs of one and two threads."""
    start = bench.start * 1000
    print("\nA restore's stages, CPU ms: start = the run on a 300-byte file above; read = the "
          ".gol file read 128 KiB a call (dd to /dev/null); write = the data written 128 KiB a "
          "call (dd to a file, less dd to /dev/null); decode = golomb_decode buffer to buffer "
          "on one core. Model: wall(N) = start + max(read, write, (read + write + decode) / N)")
    print("| data | start | read | write | decode | model -T1 | measured -T1 | model -T2 | "
          "measured -T2 | " + " | ".join("model -T%d" % n for n in MODELLED_THREADS) +
          " | measured -T4 |")
    print("|---|" + "---:|" * (9 + len(MODELLED_THREADS)))
    for name in SETS:
        src = os.path.join(data, name)
        out = os.path.join(bench.outputs, name + ".out")
        # dd moves the data as golomb does, a block a system call; cat would
        # copy inside the kernel.
        dd = "dd bs=128K status=none if=%s of=%s"
        (_, read), (_, to_null), (_, to_file) = medians(
            [dd % (q(src + ".gol"), "/dev/null"), dd % (q(src), "/dev/null"),
             dd % (q(src), q(out))], bench.runs, [out])
        subprocess.run(["rm", "-f", out], check=True)
        read, write = read * 1000, max(0.0, to_file - to_null) * 1000
        decode = memory[(name, "processor's")]["golomb_decode"]
        walls = {row[2]: row[3] * 1000 for row in bench.rows if row[:2] == (name, "decode")}

        def model(n):
            return start + max(read, write, (read + write + decode) / n)
        print("| %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %s | %.1f |" % (
            name, start, read, write, decode, model(1), walls["golomb -T1"], model(2),
            walls["golomb -T2"], " | ".join("%.1f" % model(n) for n in MODELLED_THREADS),
            walls["golomb -T4"]))


# The chart's tools, and the rows each is drawn from.
CHART_TOOLS = {"golomb": "golomb -T0", "golomb, generic kernel": "golomb -T0 generic",
               "golomb-decode/-encode": "golomb", "zstd": "zstd", "gzip": "gzip", "cat": "cat"}


def machine_line(written):
    """What the chart was measured on; `written`: where the outputs went."""
    model = "an unknown processor"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return "%d cores of %s, %s; output to a file on %s; %s" % (
        os.cpu_count(), model, os.uname().sysname + " " + os.uname().release, written,
        time.strftime("%Y-%m-%d"))


def write_chart(bench, path):
    times = {"decode": {}, "encode": {}}
    for name, direction, tool, wall, *_ in bench.rows:
        for shown, row in CHART_TOOLS.items():
            if tool == row:
                times[direction][(name, shown)] = wall * 1000
    for (name, direction), wall in bench.xz.items():
        times[direction][(name, "xz")] = wall * 1000
    chart.write_svg(path, machine_line(bench.written), SETS, times["decode"], times["encode"],
                    bench.sizes)
    print("\nThe chart: %s" % path)


def make_large(data):
    """The text set repeated to 1 GiB."""
    path = os.path.join(data, "text-1g")
    text = os.path.join(data, "text")
    if not os.path.exists(path) or os.path.getsize(path) != LARGE_COPIES * os.path.getsize(text):
        with open(text, "rb") as f:
            chunk = f.read()
        with open(path, "wb") as f:
            for _ in range(LARGE_COPIES):
                f.write(chunk)
    return path


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    build = os.path.abspath(args[0] if args else "build")
    runs = int(args[1]) if len(args) > 1 else 7
    data = os.path.join(build, "bench-data")
    subprocess.run([sys.executable, os.path.join(HERE, "datasets.py"), data], check=True)
    outputs, written = output_folder(data)
    bench = Bench(build, runs, outputs, written)
    print("The timed runs write to %s (%s)." % (outputs, written))
    for name in SETS:
        bench.measure(name, os.path.join(data, name))
    if "--large" in sys.argv:
        bench.measure("text 1 GiB", make_large(data))
    bench.print_table()
    startup(bench, data)
    many_files(bench, data)
    small_calls(build)
    memory = memory_calls(build, data, bench.runs)
    python_calls(bench, build, data)
    stage_costs(bench, data, memory)
    write_chart(bench, os.path.join(build, "bench-chart.svg"))
    if outputs != data:
        shutil.rmtree(outputs)


if __name__ == "__main__":
    main()
