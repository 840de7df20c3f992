#!/usr/bin/env python3
"""Writes the seed corpora: small compressed files that reach every remainder
width and every way a file can end, and a few plain inputs for round trips.
Run from the repository root; the output is committed."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def width(divisor):
    w = 0
    while (1 << w) < divisor:
        w += 1
    return w


def code_stream(divisor, indexes):
    bits = []
    for index in indexes:
        q, r = (index // divisor, index % divisor) if divisor else (0, 0)
        bits += [1] * q + [0]
        w = width(divisor)
        bits += [(r >> (w - 1 - i)) & 1 for i in range(w)]
    return bits


def pack(bits):
    bits = bits + [0] * (-len(bits) % 8)
    return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def compressed(divisor, table, indexes, count=None):
    count = len(indexes) if count is None else count
    header = bytes([divisor, len(table) - 1]) + count.to_bytes(4, "little")
    return header + bytes(table), code_stream(divisor, indexes)


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    decode = os.path.join(HERE, "corpus", "decode")
    table = list(range(0x40, 0x40 + 40))
    for divisor in (0, 1, 2, 3, 4, 5, 9, 17, 33, 65, 129, 255):
        indexes = [0] if divisor == 0 else [i % (2 * divisor + 3) for i in range(23)]
        head, bits = compressed(divisor, table, indexes)
        write(decode, "complete-m%d" % divisor, head + pack(bits))
        # Bits left over after the count is reached.
        write(decode, "extra-bits-m%d" % divisor, head + pack(bits + [1, 1, 1]))
        # More symbols announced than the stream holds: the file ends inside
        # a quotient, inside a remainder, and on a byte boundary.
        more = bytearray(head)
        more[2:6] = (len(indexes) + 5).to_bytes(4, "little")
        write(decode, "ends-in-quotient-m%d" % divisor, bytes(more) + pack(bits + [1] * 5))
        if width(divisor) > 1:
            # One more whole symbol, its quotient chosen so that the next
            # quotient's end-bit and one remainder bit end the last byte.
            w = width(divisor)
            q = -(len(bits) + w + 3) % 8
            cut = bits + [1] * q + [0] + [1] * w + [0, 1]
            more[2:6] = (len(indexes) + 20).to_bytes(4, "little")
            write(decode, "ends-in-remainder-m%d" % divisor, bytes(more) + pack(cut))
        write(decode, "ends-on-boundary-m%d" % divisor,
              bytes(more) + pack(bits[:len(bits) - len(bits) % 8]))
    head, bits = compressed(5, table, [3, 1, 4])
    write(decode, "ends-in-header", head[:4])
    write(decode, "ends-in-table", head[:6 + 7])
    write(decode, "empty", b"")
    write(decode, "count-zero", compressed(7, [0x41], [])[0])
    write(decode, "count-max", compressed(2, table, [1, 2, 3], count=0xFFFFFFFF)[0] +
          pack(code_stream(2, [1, 2, 3])))
    write(decode, "long-quotient", compressed(1, [0x61], [0])[0] + pack([1] * 700 + [0]))

    # Long enough for the fast decoder's guesses ahead of the main cursor.
    for divisor in (3, 64):
        indexes = [(i * 7919 + i // 13) % (4 * divisor) for i in range(48000)]
        head, bits = compressed(divisor, list(range(256)), indexes)
        write(decode, "long-m%d" % divisor, head + pack(bits))

    trip = os.path.join(HERE, "corpus", "round_trip")
    write(trip, "empty", b"")
    write(trip, "one-byte", b"x")
    write(trip, "text", b"Keep a small lamp burning for the ones still on the road.\n")
    write(trip, "all-bytes", bytes(range(256)))
    write(trip, "halving", b"".join(bytes([b]) * max(1, 64 >> i) for i, b in enumerate(range(40))))


if __name__ == "__main__":
    main()
