#!/usr/bin/env python3
"""Makes the four 64 MiB benchmark data sets in the folder given as argument.

text      license texts, files under /usr/share/doc and man pages found on
          this machine, each file once, decompressed where gzipped
binary    the first 64 MiB of the largest shared library under /usr/lib
geometric byte ranks drawn with probability 0.2 * 0.8^k, seeded
uniform   seeded random bytes
"""
import gzip
import os
import random
import sys

SIZE = 64 * 1024 * 1024


def looks_like_text(data):
    if not data:
        return False
    sample = data[:4096]
    printable = sum(1 for b in sample if 32 <= b < 127 or b in (9, 10, 13))
    return printable >= 0.95 * len(sample)


def text_files():
    roots = ["/usr/share/common-licenses", "/usr/share/doc", "/usr/share/man"]
    for root in roots:
        for folder, _, names in sorted(os.walk(root)):
            for name in sorted(names):
                path = os.path.join(folder, name)
                if os.path.islink(path) or not os.path.isfile(path):
                    continue
                yield path


def make_text(path):
    chunks, total = [], 0
    for name in text_files():
        try:
            with open(name, "rb") as f:
                data = f.read()
            if name.endswith(".gz"):
                data = gzip.decompress(data)
        except (OSError, EOFError, gzip.BadGzipFile):
            continue
        if not looks_like_text(data):
            continue
        chunks.append(data)
        total += len(data)
        if total >= SIZE:
            break
    data = b"".join(chunks)[:SIZE]
    if len(data) < SIZE:
        sys.exit("not enough text on this machine: %d bytes" % len(data))
    with open(path, "wb") as f:
        f.write(data)


def make_binary(path):
    best, best_size = None, 0
    for folder, _, names in os.walk("/usr/lib"):
        for name in names:
            if ".so" not in name:
                continue
            full = os.path.join(folder, name)
            if os.path.islink(full) or not os.path.isfile(full):
                continue
            size = os.path.getsize(full)
            if size > best_size:
                best, best_size = full, size
    with open(best, "rb") as f:
        data = f.read(SIZE)
    if len(data) < SIZE:
        data = (data * (SIZE // len(data) + 1))[:SIZE]
    print("binary: %s" % best)
    with open(path, "wb") as f:
        f.write(data)


def make_geometric(path):
    rng = random.Random(20261215)
    weights = [0.2 * 0.8 ** k for k in range(256)]
    # A fixed random order of byte values, so that ranks are not just 0, 1, 2...
    values = list(range(256))
    rng.shuffle(values)
    ranks = rng.choices(range(256), weights=weights, k=SIZE)
    with open(path, "wb") as f:
        f.write(bytes(values[r] for r in ranks))


def make_uniform(path):
    with open(path, "wb") as f:
        f.write(random.Random(42).randbytes(SIZE))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    makers = [("text", make_text), ("binary", make_binary),
              ("geometric", make_geometric), ("uniform", make_uniform)]
    for name, maker in makers:
        path = os.path.join(folder, name)
        if not os.path.exists(path) or os.path.getsize(path) != SIZE:
            maker(path)


if __name__ == "__main__":
    main()
