"""The golomb module against the library's own outputs and the programs'."""
import io
import os
import random

import numpy
import pytest

import golomb


def samples():
    generator = random.Random(7)
    text = b"".join(b"line %d of a log, with a value %d\n" % (i, i * i % 97) for i in range(20000))
    return {
        "empty": b"",
        "one value": b"x" * 1000,
        "random": bytes(generator.getrandbits(8) for _ in range(100000)),
        "text": text,
    }


@pytest.mark.parametrize("name", sorted(samples()))
def test_compress_writes_what_golomb_encode_writes(name, program, tmp_path):
    data = samples()[name]
    packed = golomb.compress(data)
    source = tmp_path / "in"
    source.write_bytes(data)
    encoded = program("GOLOMB_ENCODE", str(source), "/dev/stdout")
    assert packed == encoded
    assert golomb.decompress(packed) == data


def test_any_buffer_is_taken(poem):
    packed = golomb.compress(poem)
    array = numpy.frombuffer(poem, dtype=numpy.uint8)
    for buffer in (poem, bytearray(poem), memoryview(poem), array):
        assert golomb.compress(buffer) == packed
    for buffer in (packed, bytearray(packed), memoryview(packed), numpy.frombuffer(packed, "u1")):
        assert golomb.decompress(buffer) == poem
    words = numpy.arange(5000, dtype="<i4")
    assert golomb.decompress(golomb.compress(words)) == words.tobytes()


def test_joined_streams_and_truncation(poem, program):
    packed = golomb.compress(poem)
    joined = program("GOLOMB_PATH", "-c", data=poem) + golomb.compress(b"") + packed
    assert golomb.decompress(joined) == poem + poem
    for cut in (b"", packed[:3], packed[:40], packed[:-1], packed + packed[:10]):
        with pytest.raises(EOFError):
            golomb.decompress(cut)


def test_read_header(poem):
    header = golomb.read_header(golomb.compress(poem))
    assert header.symbol_count == len(poem)
    assert header.header_size == 6 + len(header.table)
    assert sorted(header.table) == sorted(set(poem))
    assert 0 <= header.divisor <= 255
    with pytest.raises(EOFError):
        golomb.read_header(b"\x04\x05")
    assert golomb.__version__ == "3.0.0"
    assert issubclass(golomb.GolombError, Exception)


@pytest.mark.parametrize("seed", range(4))
def test_decompressor_on_random_chunkings(seed):
    data = samples()["text"]
    packed = golomb.compress(data)
    tail = b"after the stream"
    generator = random.Random(seed)
    decompressor = golomb.GolombDecompressor()
    stream = packed + tail
    pieces = []
    at = 0
    while not decompressor.eof:
        size = generator.choice([1, 2, 7, 100, 5000])
        limit = generator.choice([-1, 0, 1, 13, 4096])
        chunk = stream[at : at + size] if decompressor.needs_input else b""
        at += len(chunk)
        out = decompressor.decompress(chunk, limit)
        assert limit < 0 or len(out) <= limit
        pieces.append(out)
    # The rest of the input is the caller's, as with bz2 and lzma.
    assert b"".join(pieces) == data
    assert decompressor.unused_data + stream[at:] == tail
    assert not decompressor.needs_input
    with pytest.raises(EOFError):
        decompressor.decompress(b"more")


def test_decompressor_holds_output_back_under_max_length(poem):
    decompressor = golomb.GolombDecompressor()
    first = decompressor.decompress(golomb.compress(poem), 10)
    assert first == poem[:10]
    assert not decompressor.needs_input and not decompressor.eof
    rest = decompressor.decompress(b"")
    assert first + rest == poem
    assert decompressor.eof


def test_files_read_like_gzip_files(poem, tmp_path):
    path = tmp_path / "two.gol"
    path.write_bytes(golomb.compress(poem) + golomb.compress(poem[::-1]))
    whole = poem + poem[::-1]
    with golomb.open(path) as f:
        assert f.read() == whole
        assert f.tell() == len(whole)
        f.seek(100)
        assert f.read(5) == whole[100:105]
        f.seek(10)  # backward: from the start again
        assert f.read1(5) == whole[10:15]
        buffer = bytearray(20)
        assert f.readinto(buffer) == 20 and bytes(buffer) == whole[15:35]
        f.seek(0)
        assert f.readline() == whole[: whole.index(b"\n") + 1]
        f.seek(0)
        assert list(f) == io.BytesIO(whole).readlines()
    with open(path, "rb") as raw, golomb.GolombFile(raw) as f:
        assert f.read() == whole
    path.write_bytes(golomb.compress(poem)[:-3])
    with golomb.open(path) as f, pytest.raises(EOFError):
        f.read()


def test_files_write_one_stream_on_close(poem, tmp_path, program):
    path = tmp_path / "out.gol"
    with golomb.open(path, "wb") as f:
        f.write(poem[:100])
        f.write(memoryview(poem)[100:])
        assert f.tell() == len(poem)
        assert path.read_bytes() == b""  # the data waits until close
    assert path.read_bytes() == golomb.compress(poem)
    assert program("GOLOMB_PATH", "-dc", str(path)) == poem
    with golomb.open(path, "ab") as f:
        f.write(b"appended")
    assert golomb.decompress(path.read_bytes()) == poem + b"appended"
    with pytest.raises(FileExistsError):
        golomb.open(path, "xb")
    buffer = io.BytesIO()
    with golomb.GolombFile(buffer, "wb") as f:
        f.write(poem)
    assert buffer.getvalue() == golomb.compress(poem)


def test_text_mode(tmp_path):
    path = tmp_path / "text.gol"
    lines = ["naïve café\n", "second line\n"]
    with golomb.open(path, "wt", encoding="utf-8") as f:
        f.writelines(lines)
    with golomb.open(path, "rt", encoding="utf-8") as f:
        assert f.readlines() == lines
    with pytest.raises(ValueError):
        golomb.open(path, "rb", encoding="utf-8")
    with pytest.raises(ValueError):
        golomb.open(path, "rwb")
