"""Reading and writing many files from a pool of Python threads, beside numpy.

Run with the project's environment, e.g. `.venv/bin/python bench/python_threads.py`.
From one run it prints the best wall time of several rounds for every call at 1, 4 and 8
threads of a concurrent.futures.ThreadPoolExecutor, the speed-ups 1 -> 4 and 1 -> 8, and
the ratio of each call's speed-up to its numpy peer's (1.0: it scales as numpy does):

- glean of 32 files of a 2048 x 2048 uint16 image, uncompressed and with the Zlib pack
  type, against numpy.fromfile of the same files;
- inscribe of the same images to 32 new files against numpy.tofile of the bytes of the
  files inscribe writes (each round removes the files of the round before, untimed);
- read_particles and write_particles of 8 distinct particle-field sets (the field of
  python_particles.py) against numpy.load and numpy.save of the same arrays;
- beside each wall time the processor time per call and the cores that the round kept
  busy (processor time over wall time): the Zlib pack type packs and unpacks one block on
  several threads of its own, so a pool of calls gains only what the cores left over
  allow; the uncompressed rows also give the file bytes per second, which memory
  bandwidth bounds;
- a dask.array stack of the 32 uncompressed files (examples/python/many_files.py, one glean
  task per file) on Dask's threaded scheduler and on a distributed.LocalCluster of 2 worker
  processes on the loopback interface, against the same stack of numpy.fromfile tasks.

The machine's load average is printed first and last: the speed-ups hold only for a machine
that has the threads' cores to spare. The files lie in a new temporary folder, under
--folder when given (/dev/shm keeps the disk out of the figures).
"""

import argparse
import concurrent.futures
import os
import resource
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "examples", "python"))

from python_read import camera_image, file_system_of  # noqa: E402
import python_particles  # noqa: E402

from brindle.io.glean import glean  # noqa: E402
from brindle.io.inscribe import inscribe  # noqa: E402
from brindle.io.particles import read_particles, write_particles  # noqa: E402

try:
    import dask
    import dask.array
    import many_files
except ImportError:
    dask = None

try:
    import distributed
except ImportError:
    distributed = None

SIZE = 2048
FILES = 32
SETS = 8
THREADS = (1, 4, 8)


def processor_seconds():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def timed_pool(pool, function, items, rounds, prepare=None):
    """Best wall seconds of running function over items on the pool, and the processor
    seconds of that round; prepare, when given, runs untimed before every round."""
    best = (float("inf"), 0.0)
    for _ in range(rounds):
        if prepare is not None:
            prepare()
        cpu = processor_seconds()
        start = time.perf_counter()
        for _ in pool.map(function, items):
            pass
        wall = time.perf_counter() - start
        best = min(best, (wall, processor_seconds() - cpu))
    return best


def scaling(title, cases, rounds, byte_count=None):
    """cases: (name, function, items, prepare) of a subject and its peer, in this order.
    Every thread count runs both, the subject first, in the same pools."""
    results = {name: {} for name, *_ in cases}
    for threads in THREADS:
        with concurrent.futures.ThreadPoolExecutor(threads) as pool:
            for name, function, items, prepare in cases:
                results[name][threads] = timed_pool(pool, function, items, rounds, prepare)
    print(title)
    for name, _, items, _ in cases:
        line = f"  {name:<24}"
        for threads in THREADS:
            wall, cpu = results[name][threads]
            line += f"  {threads}: {wall * 1e3:7.1f} ms ({cpu / len(items) * 1e3:5.1f} ms cpu/call, {cpu / wall:4.1f} cores)"
        print(line)
        ones = results[name][1][0]
        ups = "  ".join(f"1 -> {threads}: x{ones / results[name][threads][0]:4.2f}" for threads in THREADS[1:])
        extra = ""
        if byte_count is not None:
            best = min(wall for wall, _ in results[name].values())
            extra = f"   (at best {byte_count * len(items) / best / 2**30:5.2f} GiB/s of file bytes)"
        print(f"  {'':<24}  speed-up {ups}{extra}")
    subject, peer = cases[0][0], cases[1][0]
    for threads in THREADS[1:]:
        ours = results[subject][1][0] / results[subject][threads][0]
        theirs = results[peer][1][0] / results[peer][threads][0]
        print(f"  {subject} speed-up / {peer} speed-up at {threads} threads: {ours / theirs:4.2f}")
    print()
    return results


def buffer_rows(folder, rounds):
    images = [camera_image(SIZE, SIZE, seed) for seed in range(FILES)]
    for kind, compress in (("uncompressed", False), ("Zlib", True)):
        paths = [os.path.join(folder, f"{kind}{i:02}.im7") for i in range(FILES)]
        for image, path in zip(images, paths):
            inscribe(image, path, compress=compress)
        file_bytes = [np.fromfile(path, dtype=np.uint8) for path in paths]
        size = sum(b.size for b in file_bytes) // FILES
        scaling(f"read {FILES} files, {kind} ({size} bytes each)",
                [("glean", glean, paths, None),
                 ("numpy.fromfile", lambda path: np.fromfile(path, dtype=np.uint8), paths, None)],
                rounds, size)

        targets = [os.path.join(folder, f"new-{kind}{i:02}.im7") for i in range(FILES)]
        raw_targets = [os.path.join(folder, f"new-{kind}{i:02}.raw") for i in range(FILES)]

        def remove(names):
            def run():
                for name in names:
                    if os.path.exists(name):
                        os.remove(name)
            return run

        scaling(f"write {FILES} new files, {kind}",
                [("inscribe", lambda pair: inscribe(pair[0], pair[1], compress=compress),
                  list(zip(images, targets)), remove(targets)),
                 ("numpy.tofile", lambda pair: pair[0].tofile(pair[1]), list(zip(file_bytes, raw_targets)),
                  remove(raw_targets))],
                rounds, size)
        remove(targets + raw_targets)()
        if kind == "Zlib":
            for path in paths:
                os.remove(path)
    return images


def particle_rows(folder, rounds):
    arrays = [python_particles.make_arrays(seed) for seed in range(1, SETS + 1)]
    bases = [os.path.join(folder, f"set{i}") for i in range(SETS)]
    for array, base in zip(arrays, bases):
        python_particles.ours_write(array, base)
        python_particles.numpy_write(array, base)
    count = arrays[0][0].size
    scaling(f"read {SETS} particle-field sets of {count} particles",
            [("read_particles", python_particles.ours_read, bases, None),
             ("numpy.load", python_particles.numpy_read, bases, None)], rounds)
    targets = [os.path.join(folder, f"new-set{i}") for i in range(SETS)]
    round_number = [0]

    def fresh():
        # Each round writes new names: write_particles replaces a set whole, numpy.save a file.
        round_number[0] += 1

    def ours(pair):
        python_particles.ours_write(pair[0], f"{pair[1]}-{round_number[0]}")

    def theirs(pair):
        python_particles.numpy_write(pair[0], f"{pair[1]}-{round_number[0]}")

    scaling(f"write {SETS} new particle-field sets of {count} particles",
            [("write_particles", ours, list(zip(arrays, targets)), fresh),
             ("numpy.save", theirs, list(zip(arrays, targets)), fresh)], rounds)


def numpy_stack(folder, offset):
    """The stack of many_files.stack, of numpy.fromfile tasks that read the same files and
    view their pixel bytes."""
    paths = many_files.buffer_files(folder)

    def pixels(path):
        data = np.fromfile(path, dtype=np.uint8)
        return data[offset:offset + 2 * SIZE * SIZE].view(np.uint16).reshape(SIZE, SIZE)

    return dask.array.stack([dask.array.from_delayed(dask.delayed(pixels)(path), (SIZE, SIZE), np.uint16)
                             for path in paths])


def pixel_offset(path, image):
    data = np.fromfile(path, dtype=np.uint8)
    at = data.tobytes().find(image[:4].tobytes())
    if at < 0:
        raise RuntimeError(f"no pixels found in {path}")
    return at


def dask_rows(folder, images, rounds):
    paths = many_files.buffer_files(folder)
    offset = pixel_offset(paths[0], images[0])
    ours = many_files.stack(folder)
    theirs = numpy_stack(folder, offset)
    assert np.array_equal(ours[:2].compute(scheduler="threads"), theirs[:2].compute(scheduler="threads"))

    def best(stack, **options):
        times = []
        for _ in range(rounds):
            start = time.perf_counter()
            stack.compute(**options)
            times.append(time.perf_counter() - start)
        return min(times)

    cores = os.cpu_count()
    print(f"a dask.array stack of the {FILES} uncompressed files")
    rows = [("threaded scheduler, 1 thread", dict(scheduler="threads", num_workers=1)),
            (f"threaded scheduler, {cores} threads", dict(scheduler="threads"))]
    figures = {}
    for name, options in rows:
        figures[name] = (best(ours, **options), best(theirs, **options))
    if distributed is not None:
        with distributed.LocalCluster(n_workers=2, threads_per_worker=4, processes=True, host="127.0.0.1",
                                      dashboard_address=None) as cluster, distributed.Client(cluster) as client:
            name = "LocalCluster, 2 processes x 4 threads"
            figures[name] = (best(ours, scheduler=client), best(theirs, scheduler=client))
    for name, (glean_time, numpy_time) in figures.items():
        print(f"  {name:<38} glean tasks {glean_time * 1e3:7.1f} ms   numpy.fromfile tasks "
              f"{numpy_time * 1e3:7.1f} ms   ratio {glean_time / numpy_time:4.2f}")
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--folder", help="where the temporary folder of the files is made")
    parser.add_argument("--skip", action="append", default=[], choices=("buffers", "particles", "dask"))
    arguments = parser.parse_args()
    print(f"{os.cpu_count()} cores; load average {os.getloadavg()[0]:.1f}")
    with tempfile.TemporaryDirectory(dir=arguments.folder) as folder:
        point, kind, options = file_system_of(os.path.realpath(folder))
        print(f"files in {folder}: {kind} file system at {point} ({options}); best of {arguments.rounds}")
        print()
        buffers = os.path.join(folder, "buffers")
        os.mkdir(buffers)
        images = buffer_rows(buffers, arguments.rounds) if "buffers" not in arguments.skip else None
        if "particles" not in arguments.skip:
            particle_rows(folder, arguments.rounds)
        if "dask" not in arguments.skip and images is not None:
            if dask is None:
                print("(no dask rows: python3-dask is not installed)")
            else:
                dask_rows(buffers, images, arguments.rounds)
    print(f"load average {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
