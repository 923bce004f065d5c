"""Buffer files and particle-field sets read and written on several threads at once: every thread
gets what the same calls give one at a time, and two writers of one path leave one whole result.

The calls let other threads run while they read, decode, pack and write, so the threads start
together at a barrier and go several rounds, on files large enough that their work overlaps."""

import os
import subprocess
import sys
import threading
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

from brindle.io.glean import glean
from brindle.io.inscribe import inscribe
from brindle.io.particles import read_particles, write_particles
from brindle.types.frame import vec2c
from brindle.types.particles import particle_t
from brindle.types.scale import Scale
from processes import child_environment, run_python

THREADS = 8
ROUNDS = 3
# A barrier that a thread never reaches fails the test instead of hanging it.
PATIENCE = 120


def run_together(count, work):
    """work(index, barrier) on count threads of a pool, which meet at the barrier first; the results in order."""
    barrier = threading.Barrier(count, timeout=PATIENCE)
    with ThreadPoolExecutor(max_workers=count) as pool:
        futures = [pool.submit(work, index, barrier) for index in range(count)]
        return [future.result() for future in futures]


def frames_of(kind, seed):
    """Two frames of 1 MiB each whose values depend on the seed."""
    rng = np.random.default_rng(seed)
    if kind == "vectors":
        arrays = []
        for _ in range(2):
            array = np.zeros((256, 512), vec2c)
            array["u"] = rng.normal(0, 10, array.shape)
            array["v"] = rng.normal(0, 10, array.shape)
            arrays.append(array)
        return arrays
    return [rng.integers(0, 4096, (512, 1024), dtype=np.uint16) for _ in range(2)]


def contents(buffer):
    """Every plane of every component of every frame, by frame and component name."""
    return [{name: np.stack(component.planes) for name, component in frame.components.items()}
            for frame in buffer.frames]


def same_contents(a, b):
    return len(a) == len(b) and all(
        x.keys() == y.keys() and all(np.array_equal(x[name], y[name]) for name in x) for x, y in zip(a, b))


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


BUFFER_FILES = [pytest.param("images", ".im7", True, id="im7-zlib"),
                pytest.param("images", ".im7", False, id="im7-uncompressed"),
                pytest.param("vectors", ".vc7", True, id="vc7-zlib"),
                pytest.param("vectors", ".vc7", False, id="vc7-uncompressed")]


@pytest.mark.parametrize("kind, extension, compress", BUFFER_FILES)
def test_threads_glean_and_inscribe_their_own_files_as_one_thread_does(tmp_path, kind, extension, compress):
    paths = [str(tmp_path / f"file{t}{extension}") for t in range(THREADS)]
    inputs = [frames_of(kind, t) for t in range(THREADS)]
    serial = []
    for path, frames in zip(paths, inputs):
        inscribe(frames, path, compress=compress)
        serial.append((read_bytes(path), contents(glean(path))))
    assert not same_contents(serial[0][1], serial[1][1])

    def work(t, barrier):
        barrier.wait()
        wrong = 0
        for _ in range(ROUNDS):
            inscribe(inputs[t], paths[t], compress=compress)
            wrong += read_bytes(paths[t]) != serial[t][0]
            wrong += not same_contents(contents(glean(paths[t])), serial[t][1])
        return wrong

    assert run_together(THREADS, work) == [0] * THREADS


def particle_field(seed, blocks):
    """A time-resolved custom field of several thousand particles per block with a scalar."""
    rng = np.random.default_rng(seed)
    particles = [np.array([tuple(r) for r in rng.normal(0, 50, (2000 + seed, 4)).astype(np.float32)], particle_t)
                 for _ in range(blocks)]
    return {"times": [float(b) for b in range(blocks)], "particles": particles,
            "scalar_scales": {"d": Scale(2.0, 0.0, "mm", "diameter")},
            "scalars": {"d": [rng.random(len(p)).astype(np.float32) for p in particles]}}


def particle_contents(field):
    """The particles and scalars of every block, the times and the tracks of a field read back."""
    blocks = [(block.particles.copy(), {name: values.copy() for name, values in block.scalars.items()})
              for block in (field[b] for b in range(len(field)))]
    tracks = [(track.start, track.particles.copy(), {name: values.copy() for name, values in track.scalars.items()})
              for track in field.tracks()]
    return field.times().copy(), blocks, tracks


def same_particles(a, b):
    (times_a, blocks_a, tracks_a), (times_b, blocks_b, tracks_b) = a, b
    return (np.array_equal(times_a, times_b) and len(blocks_a) == len(blocks_b)
            and all(np.array_equal(pa, pb) and pa.dtype == pb.dtype and sa.keys() == sb.keys()
                    and all(np.array_equal(sa[n], sb[n]) for n in sa)
                    for (pa, sa), (pb, sb) in zip(blocks_a, blocks_b))
            and len(tracks_a) == len(tracks_b)
            and all(ta[0] == tb[0] and np.array_equal(ta[1], tb[1]) and ta[2].keys() == tb[2].keys()
                    and all(np.array_equal(ta[2][n], tb[2][n]) for n in ta[2])
                    for ta, tb in zip(tracks_a, tracks_b)))


def read_contents(path):
    with read_particles(path) as field:
        return particle_contents(field)


def test_threads_read_and_write_their_own_particle_sets_as_one_thread_does(tmp_path):
    paths = [str(tmp_path / f"set{t}") for t in range(THREADS)]
    fields = [particle_field(t, 12 + t) for t in range(THREADS)]
    serial = []
    for path, field in zip(paths, fields):
        write_particles(field, path)
        serial.append(read_contents(path))

    def work(t, barrier):
        barrier.wait()
        wrong = 0
        for _ in range(ROUNDS):
            write_particles(fields[t], paths[t])
            wrong += not same_particles(read_contents(paths[t]), serial[t])
            # A field read back is written again as a whole.
            with read_particles(paths[t]) as field:
                write_particles(field, paths[t] + "-copy")
            wrong += not same_particles(read_contents(paths[t] + "-copy"), serial[t])
        return wrong

    assert run_together(THREADS, work) == [0] * THREADS


@pytest.mark.parametrize("compress", [True, False], ids=["zlib", "uncompressed"])
def test_two_inscribes_onto_one_path_leave_one_whole_file(tmp_path, compress):
    path = str(tmp_path / "shared.im7")
    inputs = [frames_of("images", 1), frames_of("images", 2)]
    expected = []
    for frames in inputs:
        inscribe(frames, path, compress=compress)
        expected.append(contents(glean(path)))
    writing = [2]
    lock = threading.Lock()

    def work(index, barrier):
        barrier.wait()
        if index == 2:
            # Reads beside the writers: each read finds one of the two files whole.
            torn = 0
            while writing[0]:
                found = contents(glean(path))
                torn += not any(same_contents(found, e) for e in expected)
            return torn
        try:
            for _ in range(ROUNDS * 2):
                inscribe(inputs[index], path, compress=compress)
        finally:
            with lock:
                writing[0] -= 1
        return 0

    assert run_together(3, work) == [0, 0, 0]
    last = contents(glean(path))
    assert any(same_contents(last, e) for e in expected)
    assert os.listdir(tmp_path) == ["shared.im7"]


def test_two_particle_writes_onto_one_path_leave_one_whole_set(tmp_path):
    path = str(tmp_path / "p")
    fields = [particle_field(1, 3), particle_field(2, 5)]
    expected = []
    for field in fields:
        write_particles(field, path)
        expected.append(read_contents(path))

    def work(index, barrier):
        for _ in range(ROUNDS * 2):
            barrier.wait()
            write_particles(fields[index], path)

    run_together(2, work)
    last = read_contents(path)
    assert any(same_particles(last, e) for e in expected)
    assert sorted(os.listdir(tmp_path)) == ["p", "p.set"]


def test_processes_writing_onto_one_path_all_succeed_and_leave_one_whole_set(tmp_path):
    # The renames that swap a set take turns across processes too: no store fails on another's
    # half-made swap, sees the set as a plain folder meanwhile or leaves an old set behind.
    path = str(tmp_path / "p")
    writer = (
        "import sys\n"
        "import numpy as np\n"
        "from brindle.io.particles import write_particles\n"
        "n = int(sys.argv[1])\n"
        "for i in range(25):\n"
        "    write_particles({'times': [0.0, 1.0], 'particles': [np.full((3000, 4), n, np.float32),\n"
        "                     np.full((n, 4), i, np.float32)]}, sys.argv[2])\n")
    env = child_environment()
    writers = [subprocess.Popen([sys.executable, "-c", writer, str(n), path], env=env, stderr=subprocess.PIPE,
                                text=True) for n in (1, 2, 3)]
    outcomes = [(w.wait(timeout=PATIENCE), w.stderr.read()) for w in writers]
    assert outcomes == [(0, "")] * 3
    with read_particles(path) as field:
        first, last = field[0].particles, field[1].particles
        n = len(last)
        assert n in (1, 2, 3) and len(first) == 3000 and (first["x"] == n).all() and (last["x"] == 24).all()
    assert sorted(os.listdir(tmp_path)) == ["p", "p.set"]


# Each call as a daemon thread makes it over and over, on a file or set of its own; the
# interpreter ends while the threads are inside the calls.
EXIT_CALLS = {
    "inscribe": "inscribe(image, f'{folder}/t{n}.im7')",
    "glean": "glean(f'{folder}/g.im7')",
    "write_particles": "write_particles(field, f'{folder}/p{n}')",
    "read_particles": "[block.particles for block in read_particles(f'{folder}/p')]",
}


@pytest.mark.parametrize("call", EXIT_CALLS.values(), ids=EXIT_CALLS.keys())
def test_the_interpreter_ends_normally_while_daemon_threads_are_inside_a_call(tmp_path, call):
    child = (
        "import sys, threading\n"
        "import numpy as np\n"
        "from brindle.io.glean import glean\n"
        "from brindle.io.inscribe import inscribe\n"
        "from brindle.io.particles import read_particles, write_particles\n"
        "folder = sys.argv[1]\n"
        "image = np.arange(512 * 512, dtype=np.uint16).reshape(512, 512)\n"
        "field = {'times': [0.0, 1.0], 'particles': [np.ones((2000, 4), np.float32)] * 2}\n"
        "inscribe(image, f'{folder}/g.im7')\n"
        "write_particles(field, f'{folder}/p')\n"
        "calls = [0] * 6\n"
        "def run(n):\n"
        "    while True:\n"
        f"        {call}\n"
        "        calls[n] += 1\n"
        "for n in range(6):\n"
        "    threading.Thread(target=run, args=(n,), daemon=True).start()\n"
        "while min(calls) < 2:\n"
        "    threading.Event().wait(0.001)\n")
    env = child_environment()
    folders = [tmp_path / str(run) for run in range(6)]
    for folder in folders:
        folder.mkdir()
    children = [subprocess.Popen([sys.executable, "-c", child, str(folder)], env=env, stderr=subprocess.PIPE,
                                 text=True) for folder in folders]
    outcomes = [(c.wait(timeout=PATIENCE), c.stderr.read()) for c in children]
    assert outcomes == [(0, "")] * len(children)


def test_calls_of_an_exit_handler_run_while_daemon_threads_wait_for_the_end(tmp_path):
    # Registered before the modules are imported, the handler runs after their own exit handler,
    # which lets the daemon threads' calls finish and keeps their later calls out of the library.
    child = (
        "import atexit, sys, threading\n"
        "import numpy as np\n"
        "folder = sys.argv[1]\n"
        "def last_words():\n"
        "    inscribe(np.full((4, 4), 7, np.uint16), f'{folder}/last.im7')\n"
        "    write_particles({'times': [0.0], 'particles': [np.ones((5, 4), np.float32)]}, f'{folder}/last')\n"
        "    print(int(glean(f'{folder}/last.im7').frames[0].components['PIXEL'][0][0, 0]),\n"
        "          len(read_particles(f'{folder}/last')[0].particles))\n"
        "atexit.register(last_words)\n"
        "from brindle.io.glean import glean\n"
        "from brindle.io.inscribe import inscribe\n"
        "from brindle.io.particles import read_particles, write_particles\n"
        "calls = [0] * 4\n"
        "def run(n):\n"
        "    while True:\n"
        "        inscribe(np.zeros((256, 256), np.uint16), f'{folder}/t{n}.im7')\n"
        "        calls[n] += 1\n"
        "for n in range(4):\n"
        "    threading.Thread(target=run, args=(n,), daemon=True).start()\n"
        "while min(calls) < 2:\n"
        "    threading.Event().wait(0.001)\n")
    done = run_python(child, str(tmp_path), timeout=PATIENCE)
    assert (done.returncode, done.stderr, done.stdout) == (0, "", "7 5\n")


FORK_WHILE_THREADS_STORE = """
import multiprocessing, os, sys, threading
import numpy as np
from brindle.io.glean import glean
from brindle.io.inscribe import inscribe
from brindle.io.particles import read_particles, write_particles

folder = sys.argv[1]
image, particles = os.path.join(folder, "x.im7"), os.path.join(folder, "p")
inscribe(np.zeros((64, 64), np.uint16), image)
write_particles({"times": [0.0], "particles": [np.zeros((50, 4))]}, particles)
stop = threading.Event()

def work(kind):
    while not stop.is_set():
        if kind == 0:
            inscribe(np.ones((64, 64), np.uint16), image)
        elif kind == 1:
            glean(image)
        else:
            write_particles({"times": [0.0], "particles": [np.ones((50, 4))]}, particles)

def child(n):
    glean(image)
    inscribe(np.full((16, 16), n, np.uint16), os.path.join(folder, f"c{n}.im7"))
    write_particles({"times": [0.0], "particles": [np.full((3, 4), float(n))]}, particles)
    with read_particles(particles) as read:
        read[0]

threads = [threading.Thread(target=work, args=(k % 3,)) for k in range(4)]
for thread in threads:
    thread.start()
context = multiprocessing.get_context("fork")
try:
    for n in range(12):
        process = context.Process(target=child, args=(n,))
        process.start()
        process.join(60)
        if process.is_alive():
            process.kill()
            print("hung", n)
            break
        if process.exitcode != 0:
            print("failed", n, process.exitcode)
            break
    else:
        print("all done")
finally:
    stop.set()
    for thread in threads:
        thread.join()
"""


def test_a_child_forked_while_threads_store_stores_and_reads(tmp_path):
    done = run_python(FORK_WHILE_THREADS_STORE, str(tmp_path), timeout=900)
    assert done.stdout.strip().splitlines()[-1:] == ["all done"], done.stdout + done.stderr
