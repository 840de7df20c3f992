"""Dask on a two-process cluster on this machine: a zarr array compressed
with the codec, read and computed on the workers, and a bag of .gol files
restored there; and golomb.dask.require, which names the workers that
cannot use the module. Every wait is bounded: a worker that cannot load the
codec may leave a computation waiting for it forever."""
import pathlib

import numpy
import pytest

dask_array = pytest.importorskip("dask.array")
dask_bag = pytest.importorskip("dask.bag")
distributed = pytest.importorskip("distributed")
zarr = pytest.importorskip("zarr")

import golomb
import golomb.dask
import golomb.numcodecs

TIMEOUT = 120


def new_cluster(workers):
    return distributed.LocalCluster(
        n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
        dashboard_address=None, silence_logs=40,
    )


@pytest.fixture(scope="module")
def client():
    cluster = new_cluster(2)
    client = distributed.Client(cluster, timeout=TIMEOUT)
    try:
        yield client
    finally:
        client.close()
        cluster.close()


def test_require_finds_the_module_on_every_worker(client):
    found = golomb.dask.require(client, timeout=TIMEOUT)
    assert sorted(found) == sorted(client.scheduler_info()["workers"])
    assert set(found.values()) == {golomb.__version__}


def test_require_names_each_worker_that_cannot_import_it(tmp_path):
    # A worker whose environment hides the module, beside one that has it.
    hide = tmp_path / "hide_golomb.py"
    hide.write_text("import sys\nsys.modules['golomb'] = None\n")
    with new_cluster(1) as cluster, distributed.Client(cluster, timeout=TIMEOUT) as client:
        client.wait_for_workers(1, timeout=TIMEOUT)
        sound = set(client.scheduler_info()["workers"])
        options = dict(cluster.new_spec["options"], preload=[str(hide)])
        cluster.new_spec = dict(cluster.new_spec, options=options)
        cluster.scale(2)
        client.wait_for_workers(2, timeout=TIMEOUT)
        hidden = set(client.scheduler_info()["workers"]) - sound
        with pytest.raises(golomb.dask.WorkerImportError) as raised:
            golomb.dask.require(client, timeout=TIMEOUT)
    assert set(raised.value.workers) == hidden
    reason = raised.value.workers[hidden.pop()]
    assert "ModuleNotFoundError" in reason and "golomb" in reason
    assert reason in str(raised.value)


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
