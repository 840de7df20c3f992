"""The numcodecs codec, found through its entry point, and zarr arrays."""
import subprocess
import sys
import textwrap

import numpy
import pytest

zarr = pytest.importorskip("zarr")
numcodecs = pytest.importorskip("numcodecs")

import golomb.numcodecs
from numcodecs.tests import common


def arrays_of_every_kind():
    generator = numpy.random.default_rng(3)
    return [
        numpy.arange(1000, dtype="i4"),
        numpy.linspace(1000, 1001, 1000, dtype="f8"),
        generator.normal(loc=1000, scale=1, size=(100, 10)),
        generator.integers(0, 2, size=1000, dtype=bool).reshape(100, 10, order="F"),
        generator.choice([b"a", b"bb", b"ccc"], size=1000).reshape(10, 10, 10),
        generator.integers(0, 2**60, size=1000, dtype="u8").view("M8[ns]"),
        generator.integers(-2**63, -2**63 + 20, size=1000, dtype="i8").view("m8[m]"),
        numpy.zeros(0, dtype="u1"),
    ]


def test_numcodecs_own_checks():
    codec = golomb.numcodecs.Golomb()
    for array in arrays_of_every_kind():
        common.check_encode_decode(array, codec)
    common.check_config(codec)
    assert repr(codec) == "Golomb()"
    # An object array holds pointers: neither coded nor written into.
    common.check_err_encode_object_buffer(codec)
    common.check_err_decode_object_buffer(codec)


def fresh(code):
    """Runs `code` in an interpreter that has imported nothing of ours."""
    subprocess.run([sys.executable, "-c", textwrap.dedent(code)], check=True, timeout=120)


def test_codec_round_trip_and_config():
    codec = golomb.numcodecs.Golomb()
    assert codec.get_config() == {"id": "golomb"}
    data = numpy.linspace(0, 1, 10000).astype("f4")
    restored = numpy.frombuffer(codec.decode(codec.encode(data)), dtype="f4")
    assert (restored == data).all()
    out = numpy.empty_like(data)
    codec.decode(codec.encode(data), out=out)
    assert (out == data).all()


def test_entry_point_finds_the_codec_in_a_fresh_interpreter():
    fresh(
        """
        import sys
        import numcodecs
        assert "golomb" not in sys.modules
        codec = numcodecs.get_codec({"id": "golomb"})
        assert type(codec).__module__ == "golomb.numcodecs"
        assert codec.decode(codec.encode(b"abcabc")) == b"abcabc"
        """
    )


def test_zarr_array_opens_in_a_fresh_interpreter(tmp_path):
    store = str(tmp_path / "array.zarr")
    data = (numpy.arange(200000, dtype="i4") % 1000).reshape(400, 500)
    array = zarr.open(
        store, mode="w", shape=data.shape, chunks=(100, 100), dtype="i4",
        compressor=golomb.numcodecs.Golomb(),
    )
    array[:] = data
    assert array.compressor.get_config() == {"id": "golomb"}
    fresh(
        """
        import numpy, sys, zarr
        array = zarr.open({!r}, mode="r")
        expected = (numpy.arange(200000, dtype="i4") % 1000).reshape(400, 500)
        assert (array[:] == expected).all()
        assert array.compressor.codec_id == "golomb"
        """.format(store)
    )
