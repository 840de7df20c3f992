"""What every Python test shares: the programs built beside the package, and
the shipped sample."""
import os
import pathlib
import subprocess

import pytest

SOURCE = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture
def poem():
    return (SOURCE / "examples" / "poem.txt").read_bytes()


@pytest.fixture
def program():
    """Runs one of the built programs, named by its environment variable,
    with `data` on standard input; its standard output, once it has exited
    with `status`."""

    def run(variable, *arguments, data=b"", status=0):
        path = os.environ.get(variable)
        if not path:
            pytest.skip("{} does not name the built program".format(variable))
        done = subprocess.run([path, *arguments], input=data, stdout=subprocess.PIPE, timeout=60)
        assert done.returncode == status
        return done.stdout

    return run
