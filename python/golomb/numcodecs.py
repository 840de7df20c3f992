"""The golomb codec for numcodecs, and so for zarr.

Registered through the `numcodecs.codecs` entry point: an array written with
it opens in an interpreter that never imported golomb. Its configuration is
{"id": "golomb"} and nothing more, so that no option of one run (threads and
the like) is stored in an array's metadata.
"""

from numcodecs.abc import Codec
from numcodecs.compat import ensure_contiguous_ndarray, ndarray_copy

import golomb


class Golomb(Codec):
    """Compresses each chunk's bytes into one golomb stream."""

    codec_id = "golomb"

    def encode(self, buf):
        return golomb.compress(ensure_contiguous_ndarray(buf))

    def decode(self, buf, out=None):
        # As numcodecs' own codecs: an object array is refused (TypeError),
        # since its items are pointers, not the data.
        if out is not None:
            out = ensure_contiguous_ndarray(out)
        restored = golomb.decompress(ensure_contiguous_ndarray(buf))
        return ndarray_copy(restored, out)
