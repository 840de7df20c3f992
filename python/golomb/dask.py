"""Dask clusters that fail loudly when a worker cannot use golomb.

A worker that cannot import golomb fails in two ways. Sent a task that
holds the codec or calls the module, it cannot load the task, dies, and
the scheduler gives the task to another worker. But fetching a zarr chunk
from another worker, it logs "codec not available: 'golomb'" and stays up,
and the computation waits for it forever. So check the cluster first:

    client = distributed.Client(...)
    golomb.dask.require(client)   # WorkerImportError naming each worker lacking it
"""

import asyncio

__all__ = ["WorkerImportError", "require"]


class WorkerImportError(ImportError):
    """Some workers cannot use golomb. `workers` maps each one's address to
    the reason."""

    def __init__(self, workers):
        self.workers = dict(workers)
        lines = "\n".join("  {}: {}".format(address, reason)
                          for address, reason in sorted(self.workers.items()))
        super().__init__("golomb cannot be used on {} of the cluster's workers:\n{}".format(
            len(self.workers), lines))


def require(client, timeout=60):
    """Imports golomb, and its numcodecs codec where numcodecs is installed,
    on every worker of `client`'s cluster now; workers that join later are
    not checked. Returns {address: golomb version}. Raises WorkerImportError
    naming each worker that cannot, with the reason, and TimeoutError when
    the workers do not all answer within `timeout` seconds."""

    # Defined here so that it travels to the workers by value: a function
    # of this module would be sent by reference, and a worker lacking the
    # module could not even load the probe.
    def probe():
        try:
            import golomb
        except Exception as error:
            return False, "{}: {}".format(type(error).__name__, error)
        try:
            import numcodecs
        except ImportError:
            return True, golomb.__version__
        try:
            numcodecs.get_codec({"id": "golomb"})
        except Exception as error:
            return False, "the numcodecs codec: {}: {}".format(type(error).__name__, error)
        return True, golomb.__version__

    try:
        answers = client.run(probe, on_error="return", callback_timeout=timeout)
    except (asyncio.TimeoutError, TimeoutError) as error:
        raise TimeoutError("the workers did not all answer within {} s".format(timeout)) from error
    found, lacking = {}, {}
    for address, answer in answers.items():
        if isinstance(answer, BaseException):
            lacking[address] = "{}: {}".format(type(answer).__name__, answer)
        elif answer[0]:
            found[address] = answer[1]
        else:
            lacking[address] = answer[1]
    if lacking:
        raise WorkerImportError(lacking)
    return found
