"""The golomb module against the library's own outputs and the programs'."""
import copy
import io
import pickle
import random
import threading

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


def test_joined_streams(poem, program):
    packed = golomb.compress(poem)
    joined = program("GOLOMB_PATH", "-c", data=poem) + golomb.compress(b"") + packed
    assert golomb.decompress(joined) == poem + poem


@pytest.mark.parametrize(
    "cut, restored",
    [
        (lambda p: b"", b""),
        (lambda p: p[:3], EOFError),
        (lambda p: p[:40], EOFError),
        (lambda p: p[:-1], EOFError),
        # After a complete stream, bytes that are no whole stream are left
        # out with a warning, as golomb -d leaves them out (status 2).
        (lambda p: p + p[:10], "trailing"),
        (lambda p: p + b"\x01", "trailing"),
        (lambda p: p + p + p[:-1], "trailing"),
    ],
)
def test_truncation_and_trailing_data(poem, program, cut, restored):
    packed = cut(golomb.compress(poem))
    if restored is EOFError:
        with pytest.raises(EOFError):
            golomb.decompress(packed)
    elif restored == "trailing":
        with pytest.warns(RuntimeWarning, match="^trailing data ignored$"):
            data = golomb.decompress(packed)
        assert data == program("GOLOMB_PATH", "-dc", data=packed, status=2)
        assert data in (poem, poem + poem)
    else:
        assert golomb.decompress(packed) == restored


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


def test_bytes_given_while_output_is_held_back_follow_the_stream(poem):
    decompressor = golomb.GolombDecompressor()
    first = decompressor.decompress(golomb.compress(poem) + b"tail", 10)
    second = decompressor.decompress(bytearray(b" and more"), 10)
    assert first + second == poem[:20] and not decompressor.eof
    rest = decompressor.decompress(b"")
    assert first + second + rest == poem and decompressor.eof
    assert decompressor.unused_data == b"tail and more"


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


def test_max_length_takes_any_index_and_refuses_floats(poem):
    decompressor = golomb.GolombDecompressor()
    assert decompressor.decompress(golomb.compress(poem), numpy.int64(7)) == poem[:7]
    with pytest.raises(TypeError, match="'float' object cannot be interpreted as an integer"):
        decompressor.decompress(b"", 1.5)
    with pytest.raises(TypeError):
        decompressor.decompress("text")
    assert decompressor.decompress(b"") == poem[7:]


def closed_file():
    f = golomb.GolombFile(io.BytesIO(), "wb")
    f.close()
    return f


HOLDERS_OF_C_STATE = {
    "decompressor": golomb.GolombDecompressor,
    "decompressor under way": lambda: _started_decompressor(),
    "encoder": golomb._golomb.Encoder,
    "file read": lambda: golomb.GolombFile(io.BytesIO(golomb.compress(b"abc"))),
    "file written": lambda: golomb.GolombFile(io.BytesIO(), "wb"),
    "file closed": closed_file,
}


def _started_decompressor():
    decompressor = golomb.GolombDecompressor()
    decompressor.decompress(golomb.compress(b"abcdef" * 100)[:20])
    return decompressor


COPIES = {"pickle protocol %d" % p: (lambda p: lambda x: pickle.dumps(x, p))(p)
          for p in range(pickle.HIGHEST_PROTOCOL + 1)}
COPIES.update({"copy.copy": copy.copy, "copy.deepcopy": copy.deepcopy})


@pytest.mark.parametrize("holder", sorted(HOLDERS_OF_C_STATE))
@pytest.mark.parametrize("copier", sorted(COPIES))
def test_objects_over_c_state_are_never_pickled_or_copied(holder, copier):
    # As bz2 and lzma: a copy would share the C state with the original.
    with pytest.raises(TypeError, match="cannot pickle"):
        COPIES[copier](HOLDERS_OF_C_STATE[holder]())


def counting_words(count):
    """Big-endian 32-bit counters: any piece of 4-byte multiples says where
    it belongs."""
    return numpy.arange(count, dtype=">u4").tobytes()


def drain_decompressor(packed, piece):
    decompressor = golomb.GolombDecompressor()
    first = decompressor.decompress(packed, piece)

    def next_piece():
        try:
            return decompressor.decompress(b"", piece)
        except EOFError:
            return b""  # another thread took the last piece

    return first, next_piece


def drain_file(packed, piece):
    f = golomb.GolombFile(io.BytesIO(packed))
    return b"", lambda: f.read(piece)


@pytest.mark.parametrize("drain", [drain_decompressor, drain_file])
def test_one_object_shared_by_threads_gives_every_byte_once(drain):
    data = counting_words(1 << 18)  # 1 MiB
    packed = golomb.compress(data)
    piece = 4096
    for _ in range(5):
        first, next_piece = drain(packed, piece)
        pieces = [first] if first else []
        taken = threading.Lock()

        def work():
            while True:
                out = next_piece()
                if not out:
                    return
                with taken:
                    pieces.append(out)

        threads = [threading.Thread(target=work) for _ in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        assert all(len(p) == piece for p in pieces)
        assert b"".join(sorted(pieces)) == data
