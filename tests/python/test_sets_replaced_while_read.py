"""Particle-field sets read while write_particles replaces them, and stored from many processes at
once: a read gets the old field or the new one whole, never a failure on a set that is always whole
on disk; a field read before a store keeps giving the set it opened; every store of five processes
succeeds; and stores over a read-only set of the owner or over a link leave nothing hidden behind."""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np
import pytest

from brindle.io.particles import read_particles, write_particles
from particle_fields import digest, field
from processes import child_environment, run_as_owner

PATIENCE = 120
ENV = child_environment()


def read_digest(path):
    with read_particles(path) as read:
        read[0].particles
        time.sleep(0)
        return digest(read)


READER = """
import sys, time
from brindle.io.particles import read_particles
from particle_fields import digest
path, seconds, whole = sys.argv[1], float(sys.argv[2]), set(sys.argv[3:])
reads = mixed = failed = 0
end = time.monotonic() + seconds
while time.monotonic() < end:
    try:
        with read_particles(path) as read:
            read[0].particles
            h = digest(read)
        reads += 1
        mixed += h not in whole
    except Exception:
        failed += 1
print(reads, mixed, failed)
"""

WRITER = """
import sys, time
from brindle.io.particles import write_particles
from particle_fields import field
path, seconds = sys.argv[1], float(sys.argv[2])
fields = [field(blocks, seed) for blocks, seed in {fields}]
end = time.monotonic() + seconds
round = 0
while time.monotonic() < end:
    write_particles(fields[round % len(fields)], path)
    round += 1
print(round)
"""


def writer_script(*fields):
    """A child that stores the fields of the (blocks, seed) pairs in turn."""
    return WRITER.replace("{fields}", repr(fields))


def test_readers_see_the_old_or_the_new_field_whole_while_a_writer_replaces_it(tmp_path):
    path = str(tmp_path / "p")
    whole = []
    for blocks, seed in ((3, 1), (5, 2)):
        write_particles(field(blocks, seed), path)
        whole.append(read_digest(path))
    seconds = 3.0
    writer = subprocess.Popen([sys.executable, "-c", writer_script((3, 1), (5, 2)), path, str(seconds)], env=ENV,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    readers = [subprocess.Popen([sys.executable, "-c", READER, path, str(seconds), *whole], env=ENV,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True) for _ in range(2)]
    tallies = []

    def read_on_thread():
        reads = mixed = failed = 0
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                h = read_digest(path)
                reads += 1
                mixed += h not in whole
            except Exception:
                failed += 1
        tallies.append((reads, mixed, failed))

    threads = [threading.Thread(target=read_on_thread) for _ in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    out, err = writer.communicate(timeout=PATIENCE)
    assert (writer.returncode, err) == (0, ""), err
    assert int(out) > 10
    for reader in readers:
        out, err = reader.communicate(timeout=PATIENCE)
        assert (reader.returncode, err) == (0, ""), err
        tallies.append(tuple(int(n) for n in out.split()))
    for reads, mixed, failed in tallies:
        assert reads > 0 and (mixed, failed) == (0, 0), (reads, mixed, failed)
    assert read_digest(path) in whole
    assert sorted(os.listdir(tmp_path)) == ["p", "p.set"]


def test_a_field_read_before_a_store_keeps_giving_the_set_it_opened(tmp_path):
    path = str(tmp_path / "s")
    write_particles(field(3, 1), path)
    expected = read_digest(path)
    read = read_particles(path)
    first = read[0].particles.copy()
    write_particles(field(5, 2), path)
    assert len(read) == 3
    assert (read[0].particles == first).all()
    assert digest(read) == expected
    assert len(read_particles(path)) == 5
    assert sorted(os.listdir(tmp_path)) == ["s", "s.set"]


@pytest.fixture
def fast_folder(tmp_path):
    """A folder in memory where there is one: stores that need not wait for the disk meet each
    other's swaps far more often."""
    if not (os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK)):
        yield tmp_path
        return
    folder = tempfile.mkdtemp(dir="/dev/shm")
    yield folder
    shutil.rmtree(folder)


def on_two_processors():
    """Keeps a child on two of the processors that the test may use: its stores are cut off by the
    others' at every step, as on a loaded machine."""
    allowed = sorted(os.sched_getaffinity(0))
    os.sched_setaffinity(0, allowed[:2])


def test_five_processes_storing_onto_one_set_all_succeed(fast_folder):
    path = os.path.join(fast_folder, "p")
    script = writer_script((2, 1), (3, 2))
    writers = [subprocess.Popen([sys.executable, "-c", script, path, "4"], env=ENV, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, preexec_fn=on_two_processors)
               for _ in range(5)]
    outcomes = [(w.wait(timeout=PATIENCE), w.stderr.read()) for w in writers]
    assert outcomes == [(0, "")] * 5
    assert len(read_particles(path)) in (2, 3)
    assert sorted(os.listdir(fast_folder)) == ["p", "p.set"]


READ_ONLY_STORES = """
import os, sys
import numpy as np
from brindle.io.particles import read_particles, write_particles
path = sys.argv[1]
for count in (3, 4, 5):
    write_particles({"times": [0.0], "particles": [np.zeros((count, 4))]}, path)
    for name in os.listdir(path):
        os.chmod(os.path.join(path, name), 0o444)
    os.chmod(path + ".set", 0o444)
    os.chmod(path, 0o555)
print(len(read_particles(path)[0].particles))
"""


def test_stores_over_a_read_only_set_of_its_owner_leave_no_hidden_copy(open_folder):
    path = os.path.join(open_folder, "s")
    done = run_as_owner(open_folder, READ_ONLY_STORES, path)
    assert (done.returncode, done.stderr, done.stdout) == (0, "", "5\n")
    assert sorted(os.listdir(open_folder)) == ["s", "s.set"]


def test_a_store_over_a_set_that_the_process_may_not_empty_is_refused_before_anything_is_written(open_folder):
    if os.geteuid() != 0:
        pytest.skip("only the superuser makes a set of another owner")
    path = os.path.join(open_folder, "s")
    write_particles({"times": [0.0], "particles": [np.zeros((3, 4))]}, path)
    os.chmod(path, 0o555)
    before = sorted(os.listdir(open_folder)), sorted(os.listdir(path))
    done = run_as_owner(open_folder, READ_ONLY_STORES, path)
    assert done.returncode != 0
    assert f"Can't replace the set {path}" in done.stderr
    assert (sorted(os.listdir(open_folder)), sorted(os.listdir(path))) == before
    os.chmod(path, 0o755)
    assert len(read_particles(path)[0].particles) == 3


def test_a_store_onto_a_link_leaves_no_old_link_behind(tmp_path):
    (tmp_path / "empty").mkdir()
    os.symlink(tmp_path / "empty", tmp_path / "T")
    for count in (3, 4):
        write_particles({"times": [0.0], "particles": [np.zeros((count, 4))]}, str(tmp_path / "T"))
    assert sorted(os.listdir(tmp_path)) == ["T", "T.set", "empty"]
    assert not os.path.islink(tmp_path / "T") and os.listdir(tmp_path / "empty") == []
    assert len(read_particles(str(tmp_path / "T"))[0].particles) == 4
