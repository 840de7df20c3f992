"""Restores and makes data compressed with a Golomb code over a table of byte values.

The conventions of Python's own compression modules (zlib, bz2, lzma, gzip):

    import golomb
    packed = golomb.compress(data)            # any buffer: bytes, memoryview, numpy arrays
    assert golomb.decompress(packed) == data  # every joined stream; EOFError when cut short
    with golomb.open("notes.txt.gol", "rt") as f:
        for line in f: ...

compress() writes exactly the bytes of the golomb-encode program. The format
needs its whole input counted before it can code it, so a file opened for
writing keeps what is written in an unnamed temporary file (in tempfile's
directory, $TMPDIR) and writes its one stream when it is closed.
"""

import builtins
import io
import os
import tempfile
import warnings
from collections import namedtuple

import _compression

from . import _golomb
from ._golomb import GolombDecompressor

__all__ = [
    "GolombDecompressor",
    "GolombError",
    "GolombFile",
    "Header",
    "compress",
    "decompress",
    "open",
    "read_header",
]

__version__ = _golomb.library_version

# Bytes a step of the incremental coders takes or gives at most: large enough
# that a step's call costs nothing next to its work.
_CHUNK = 128 * 1024


class GolombError(Exception):
    """A failure that is not a truncation: a read or write that failed, an
    input too large for the format, an input that changed between the
    encoder's passes."""


Header = namedtuple("Header", "divisor table symbol_count header_size")
Header.__doc__ = """A stream's header: the divisor, the table (bytes, one for each symbol
index), the symbol count and the bytes the header and table take."""


def compress(data):
    """Compresses any buffer into one stream, the smallest the format allows."""
    return _golomb.compress(data)


def decompress(data):
    """Restores every stream joined in `data`: b"" for no data, EOFError
    when the first stream is cut short. Bytes after the last complete
    stream are left out with a RuntimeWarning, "trailing data ignored", as
    `golomb -d` warns of them."""
    restored, trailing = _golomb.decompress(data)
    if trailing:
        warnings.warn("trailing data ignored", RuntimeWarning, stacklevel=2)
    return restored


def read_header(data):
    """The header at the start of `data`; EOFError when `data` ends inside it."""
    return Header(**_golomb.read_header(data))


_MODE_CLOSED, _MODE_READ, _MODE_WRITE = 0, 1, 2


class GolombFile(_compression.BaseStream):
    """A file of joined streams, read as one (mode "rb"), or a stream written
    to a new file ("wb", "xb") or joined to the end of one ("ab").

    `filename` is a name (str, bytes or a path) or a file object. Reading
    takes read(), read1(), readinto(), readline(), iteration and seek() and
    tell() as gzip.GzipFile does; a backward seek restarts from the start.
    Writing keeps the data in an unnamed temporary file until close(), since
    the whole input must be counted before any of it is coded. A file may be
    shared by threads as a bz2.BZ2File may; it cannot be pickled or copied.
    """

    def __init__(self, filename, mode="rb"):
        self._fp = None
        self._closefp = False
        self._mode = _MODE_CLOSED
        if mode in ("", "r", "rb"):
            mode = "rb"
            mode_code = _MODE_READ
        elif mode in ("w", "wb", "x", "xb", "a", "ab"):
            mode = mode[0] + "b"
            mode_code = _MODE_WRITE
        else:
            raise ValueError("Invalid mode: {!r}".format(mode))
        if isinstance(filename, (str, bytes, os.PathLike)):
            self._fp = builtins.open(filename, mode)
            self._closefp = True
        elif hasattr(filename, "read") or hasattr(filename, "write"):
            self._fp = filename
        else:
            raise TypeError("filename must be a str, bytes, file or PathLike object")
        self._mode = mode_code
        if mode_code == _MODE_READ:
            raw = _compression.DecompressReader(self._fp, GolombDecompressor, trailing_error=())
            self._buffer = io.BufferedReader(raw)
        else:
            self._spool = tempfile.TemporaryFile()

    def close(self):
        if self._mode == _MODE_CLOSED:
            return
        try:
            if self._mode == _MODE_READ:
                self._buffer.close()
            else:
                _write_stream(self._spool, self._fp)
        finally:
            try:
                if self._mode == _MODE_WRITE:
                    self._spool.close()
                if self._closefp:
                    self._fp.close()
            finally:
                self._fp = None
                self._closefp = False
                self._mode = _MODE_CLOSED
                self._buffer = None

    @property
    def closed(self):
        return self._mode == _MODE_CLOSED

    def fileno(self):
        self._check_not_closed()
        return self._fp.fileno()

    def seekable(self):
        return self.readable() and self._buffer.seekable()

    def readable(self):
        self._check_not_closed()
        return self._mode == _MODE_READ

    def writable(self):
        self._check_not_closed()
        return self._mode == _MODE_WRITE

    def peek(self, n=0):
        self._check_can_read()
        return self._buffer.peek(n)

    def read(self, size=-1):
        self._check_can_read()
        return self._buffer.read(size)

    def read1(self, size=-1):
        self._check_can_read()
        if size < 0:
            size = io.DEFAULT_BUFFER_SIZE
        return self._buffer.read1(size)

    def readinto(self, b):
        self._check_can_read()
        return self._buffer.readinto(b)

    def readline(self, size=-1):
        self._check_can_read()
        return self._buffer.readline(_size(size))

    def readlines(self, size=-1):
        self._check_can_read()
        return self._buffer.readlines(_size(size))

    def write(self, data):
        self._check_can_write()
        with memoryview(data) as view:
            return self._spool.write(view.cast("B"))

    def writelines(self, seq):
        return _compression.BaseStream.writelines(self, seq)

    def seek(self, offset, whence=io.SEEK_SET):
        self._check_can_seek()
        return self._buffer.seek(offset, whence)

    def tell(self):
        self._check_not_closed()
        if self._mode == _MODE_READ:
            return self._buffer.tell()
        return self._spool.tell()

    def __reduce_ex__(self, protocol):
        # An open file and its coder's state cannot travel to another
        # process, and a copy would share them.
        raise TypeError("cannot pickle 'GolombFile' object")


def _size(size):
    """A size argument as an int, as io's own readers take it."""
    if isinstance(size, int):
        return size
    if not hasattr(size, "__index__"):
        raise TypeError("Integer argument expected")
    return size.__index__()


def _write_stream(spool, fp):
    """Codes what waits in `spool` into `fp`: counting it, then coding it."""
    encoder = _golomb.Encoder()
    spool.seek(0)
    while True:
        chunk = spool.read(_CHUNK)
        if not chunk:
            break
        encoder.count(chunk)
    spool.seek(0)
    chunk = spool.read(_CHUNK)
    pos = 0
    while True:
        complete, pos, output = encoder.run(chunk, pos, _CHUNK, not chunk)
        fp.write(output)
        if complete:
            return
        if pos == len(chunk):
            chunk = spool.read(_CHUNK)
            pos = 0


def open(filename, mode="rb", *, encoding=None, errors=None, newline=None):
    """Opens a compressed file in binary ("rb", "wb", "xb", "ab") or text
    ("rt", "wt", "xt", "at") mode, as gzip.open does; `filename` is a name or
    a file object."""
    if "t" in mode:
        if "b" in mode:
            raise ValueError("Invalid mode: {!r}".format(mode))
    else:
        if encoding is not None:
            raise ValueError("Argument 'encoding' not supported in binary mode")
        if errors is not None:
            raise ValueError("Argument 'errors' not supported in binary mode")
        if newline is not None:
            raise ValueError("Argument 'newline' not supported in binary mode")
    binary = GolombFile(filename, mode.replace("t", ""))
    if "t" in mode:
        encoding = io.text_encoding(encoding)
        return io.TextIOWrapper(binary, encoding, errors, newline)
    return binary
