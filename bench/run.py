#!/usr/bin/env python3
"""Times golomb-decode and golomb-encode against gzip, zstd and cat on four
64 MiB data sets and prints one table per direction.

usage: bench/run.py [build folder] [runs]
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SETS = ["text", "binary", "geometric", "uniform"]
MIB = 1024 * 1024


def median_seconds(commands, runs, outputs):
    """Median wall seconds of each command. The commands take turns, one run
    each per round in a rotating order, after a round that only warms the
    caches: a slow spell of a shared machine then falls on every command
    alike instead of on whichever ran during it, and the ratios between
    them hold. The outputs are removed before every run, so no tool pays for
    truncating the previous run's file."""
    prepare = "rm -f " + " ".join("'%s'" % o for o in outputs)
    times = [[] for _ in commands]
    with tempfile.NamedTemporaryFile(suffix=".json") as export:
        for turn in range(int(runs) + 1):
            order = [(turn + i) % len(commands) for i in range(len(commands))]
            run = subprocess.run(["hyperfine", "--style", "none", "-r", "1", "--prepare", prepare,
                                  "--export-json", export.name] + [commands[i] for i in order],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if run.returncode != 0:
                sys.exit(run.stderr)
            results = json.load(open(export.name))["results"]
            if turn > 0:
                for i, result in zip(order, results):
                    times[i].append(result["times"][0])
    return [statistics.median(t) for t in times]


def peak_kib(argv):
    """Peak resident size of one run of argv, from the kernel's accounting."""
    pid = os.fork()
    if pid == 0:
        os.execv(argv[0], argv)
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed" % " ".join(argv))
    return usage.ru_maxrss


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = sys.argv[2] if len(sys.argv) > 2 else "7"
    decode = os.path.join(build, "app", "golomb-decode")
    encode = os.path.join(build, "app", "golomb-encode")
    data = os.path.join(build, "bench-data")
    subprocess.run([sys.executable, os.path.join(HERE, "datasets.py"), data], check=True)
    out = os.path.join(data, "out")

    dec_rows, enc_rows = [], []
    for name in SETS:
        src = os.path.join(data, name)
        gol, gz, zst = src + ".gol", src + ".gz", src + ".zst"
        enc_mem = peak_kib([encode, src, gol])
        subprocess.run("gzip -c '%s' > '%s'" % (src, gz), shell=True, check=True)
        subprocess.run(["zstd", "-q", "-f", src, "-o", zst], check=True)
        dec_mem = peak_kib([decode, gol, out])
        subprocess.run(["cmp", src, out], check=True)

        t = median_seconds([
            "'%s' '%s' '%s'" % (decode, gol, out),
            "gzip -dc '%s' > '%s'" % (gz, out),
            "zstd -q -dc '%s' > '%s'" % (zst, out),
            "cat '%s' > '%s'" % (src, out)], runs, [out])
        dec_rows.append((name, t, dec_mem))
        t = median_seconds([
            "'%s' '%s' '%s'" % (encode, src, out + ".gol"),
            "gzip -c '%s' > '%s'" % (src, out + ".gz"),
            "zstd -q -c '%s' > '%s'" % (src, out + ".zst")], runs,
            [out + ".gol", out + ".gz", out + ".zst"])
        sizes = [os.path.getsize(p) for p in (gol, gz, zst)]
        enc_rows.append((name, t, enc_mem, sizes))

    size = os.path.getsize(os.path.join(data, "text")) / MIB
    print("\nDecoding, output MiB/s (median of %s runs); time ratio = golomb / other" % runs)
    print("| data | golomb-decode | gzip -dc | zstd -dc | cat | vs gzip | vs zstd | vs cat | peak RSS |")
    print("|---|---|---|---|---|---|---|---|---|")
    for name, t, mem in dec_rows:
        print("| %s | %.0f | %.0f | %.0f | %.0f | %.2f | %.2f | %.2f | %.1f MiB |" % (
            name, size / t[0], size / t[1], size / t[2], size / t[3],
            t[0] / t[1], t[0] / t[2], t[0] / t[3], mem / 1024))
    print("\nEncoding, input MiB/s; time ratio = golomb / other; compressed sizes in MiB")
    print("| data | golomb-encode | gzip -c | zstd -c | vs gzip | vs zstd | .gol | .gz | .zst | peak RSS |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for name, t, mem, sizes in enc_rows:
        print("| %s | %.0f | %.0f | %.0f | %.2f | %.2f | %.1f | %.1f | %.1f | %.1f MiB |" % (
            name, size / t[0], size / t[1], size / t[2], t[0] / t[1], t[0] / t[2],
            sizes[0] / MIB, sizes[1] / MIB, sizes[2] / MIB, mem / 1024))


if __name__ == "__main__":
    main()
