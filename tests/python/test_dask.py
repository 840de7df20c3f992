"""Dask on a two-process cluster on this machine: a zarr array compressed
with the codec, read and computed on the workers, and a bag of .gol files
restored there. Every wait is bounded: a worker that cannot load the codec
dies, and a computation would otherwise wait for it forever."""
import pathlib

import numpy
import pytest

dask_array = pytest.importorskip("dask.array")
dask_bag = pytest.importorskip("dask.bag")
distributed = pytest.importorskip("distributed")
zarr = pytest.importorskip("zarr")

import golomb
import golomb.numcodecs

TIMEOUT = 120


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
        dashboard_address=None, silence_logs=40,
    )
    client = distributed.Client(cluster, timeout=TIMEOUT)
    try:
        yield client
    finally:
        client.close()
        cluster.close()


def test_zarr_array_computed_on_the_workers(client, tmp_path):
    store = str(tmp_path / "data.zarr")
    data = numpy.random.default_rng(1).integers(0, 50, size=(1000, 1000), dtype="i2")
    zarr.save_array(store, data, chunks=(250, 250), compressor=golomb.numcodecs.Golomb())
    array = dask_array.from_zarr(store)
    total = client.compute(array.astype("i8").sum()).result(timeout=TIMEOUT)
    assert total == data.astype("i8").sum()


def test_bag_of_files_restored_on_the_workers(client, tmp_path):
    texts = [b"file %d\n" % i * (1000 + i) for i in range(6)]
    paths = []
    for i, text in enumerate(texts):
        path = tmp_path / "part{}.gol".format(i)
        path.write_bytes(golomb.compress(text))
        paths.append(str(path))
    # A plain Python function: pickled whole and sent to the workers, which
    # import golomb themselves.
    bag = dask_bag.from_sequence(paths, npartitions=2).map(
        lambda path: golomb.decompress(pathlib.Path(path).read_bytes())
    )
    assert client.compute(bag).result(timeout=TIMEOUT) == texts
