"""The examples under examples/: the README quotes each one whole, and the Python example
runs as printed. (The C++ examples are built and run by the CTest tests cpp_example and
cpp_set_example.)"""

import os
import re
import runpy
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

from brindle.io.glean import glean
from brindle.io.inscribe import inscribe
from brindle.io.particles import read_particles
from processes import child_environment

ROOT = Path(__file__).resolve().parents[2]
EXAMPLES = sorted(p for folder in ("python", "cpp", "cpp_sets") for p in (ROOT / "examples" / folder).iterdir() if p.is_file())


def fenced_blocks(markdown):
    """The text of every fenced code block, each line ending in a newline."""
    return re.findall(r"^```[\w+-]*\n(.*?)^```$", markdown, re.DOTALL | re.MULTILINE)


def test_the_examples_are_there():
    names = [p.relative_to(ROOT / "examples").as_posix() for p in EXAMPLES]
    assert {
        "python/glean_and_inscribe.py",
        "cpp/CMakeLists.txt",
        "cpp/main.cpp",
        "cpp_sets/CMakeLists.txt",
        "cpp_sets/main.cpp",
    } <= set(names)


@pytest.mark.parametrize("example", EXAMPLES, ids=lambda p: p.relative_to(ROOT).as_posix())
def test_the_readme_quotes_the_example_whole(example):
    blocks = fenced_blocks((ROOT / "README.md").read_text(encoding="utf-8"))
    assert example.read_text(encoding="utf-8") in blocks


def run_example(name, *arguments, cwd):
    """What the Python example prints when run as a program in the folder cwd."""
    result = subprocess.run(
        [sys.executable, str(ROOT / "examples" / "python" / name), *arguments],
        cwd=cwd,
        # The example runs in another folder: the import path must not be relative.
        env=child_environment(),
        capture_output=True,
        text=True,
        timeout=60,
    )
    assert result.returncode == 0, result.stderr
    return result.stdout


def test_the_python_example_writes_two_frames_and_reads_them_back(tmp_path):
    assert run_example("glean_and_inscribe.py", cwd=tmp_path) == "2 frames of (3, 4) uint16\nread back unchanged: True\n"
    # The file it leaves is an ordinary buffer file.
    buffer = glean(str(tmp_path / "two.im7"))
    assert [frame.components["PIXEL"][0].tolist() for frame in buffer.frames] == [
        np.arange(12).reshape(3, 4).tolist(),
        [[7] * 4] * 3,
    ]


def test_the_many_files_example_stacks_every_buffer_file_in_name_order(tmp_path):
    images = [(np.arange(12, dtype=np.uint16).reshape(3, 4) + 1) * (i + 1) for i in range(11)]
    for i, image in enumerate(images):
        # "10" sorts before "2": the stack follows the names, not the numbers.
        inscribe(image, str(tmp_path / f"{i}.im7"), compress=i % 2 == 0)
    (tmp_path / "notes.txt").write_text("not a buffer file")
    order = sorted(range(len(images)), key=str)
    many_files = runpy.run_path(str(ROOT / "examples" / "python" / "many_files.py"))

    stack = many_files["stack"](tmp_path)
    assert (stack.shape, stack.dtype, stack.numblocks) == ((11, 3, 4), np.uint16, (11, 1, 1))
    np.testing.assert_array_equal(stack.compute(scheduler="threads"), np.stack([images[i] for i in order]))
    with pytest.raises(FileNotFoundError, match="no .im7 files in"):
        many_files["stack"](tmp_path / "missing")

    assert run_example("many_files.py", str(tmp_path), cwd=tmp_path) == (
        "11 images of (3, 4) uint16; mean of the first pixel 6.00\n")


# Debian's tornado warns when distributed starts its event loop.
@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")
def test_the_many_files_example_runs_one_task_per_file_on_worker_processes(tmp_path):
    distributed = pytest.importorskip("distributed")
    images = [np.arange(12, dtype=np.uint16).reshape(3, 4) * (i + 1) for i in range(4)]
    for i, image in enumerate(images):
        inscribe(image, str(tmp_path / f"{i}.im7"))
    many_files = runpy.run_path(str(ROOT / "examples" / "python" / "many_files.py"))
    stack = many_files["stack"](tmp_path)

    # A task per file reads it and gives the array, so no worker sends another a Buffer.
    tasks = [task for task in dict(stack.__dask_graph__()).values() if isinstance(task, tuple) and callable(task[0])]
    reads = sorted(task[1] for task in tasks if task[0] is many_files["first_pixels"])
    assert reads == [str(tmp_path / f"{i}.im7") for i in range(4)]
    # Beside them only the stack's own selection of chunks.
    assert all(task[0] is many_files["first_pixels"] or task[0].__name__ == "getitem" for task in tasks)

    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                       local_directory=str(tmp_path / "workers"))
    with cluster, distributed.Client(cluster) as client:
        np.testing.assert_array_equal(client.compute(stack).result(timeout=60), np.stack(images))
        assert os.getpid() not in client.run(os.getpid).values()


def test_the_particle_example_writes_two_tracks_and_prints_one(tmp_path):
    assert run_example("particles.py", cwd=tmp_path).splitlines() == [
        "4 time steps, 2 tracks, bounds ((0.0, 0.0, 0.0), (2.0, 1.0, 1.0))",
        "track 1 from time step 1 in mm",
        "2.0 0.0 1.0 0.2",
        "2.0 0.25 1.0 0.2",
        "2.0 0.5 1.0 0.3",
        "time step 2 holds 2 particles",
    ]
    # The set it leaves holds the tracks as given.
    field = read_particles(str(tmp_path / "tracked"))
    assert [track.start for track in field.tracks()] == [0, 1]
    np.testing.assert_array_equal(field.single_track(0).particles["x"], [0, 0.5, 1, 1.5])
    assert field.times().tolist() == pytest.approx([0, 0.001, 0.002, 0.003], abs=1e-12)
