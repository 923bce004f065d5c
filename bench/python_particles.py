"""Writing and reading particle fields from Python beside numpy and HDF5.

Run with the project's environment, e.g. `.venv/bin/python bench/python_particles.py`.
A time-resolved field of 1 million particles over 100 time steps on 10000 tracks, with one
scalar, is written by write_particles from numpy arrays (one Track per track) and read back
(every block, times() and tracks()); the same arrays (particles, scalar values, times) are
written and read with numpy.save/numpy.load and with h5py (python3-h5py, optional). From one
run it prints the best wall time of several rounds and the ratios:

- read against numpy.load and h5py, and against its floor: the same blocks, times and
  tracks built from the arrays in memory;
- write against numpy.save, and against its floor: the same Track objects built and the bytes
  of the set's files written from arrays that hold them;
- re-storing a field that was read (write_particles of the field object) against numpy.save
  and against the write from arrays;
- a write over the set of the write before against numpy's safe replacement of the same
  arrays' files: each written beside its file, synced (os.fsync) and renamed over it
  (os.replace);
- the peak resident memory that each road adds in a fresh interpreter: reads against the
  numpy road and against the read's floor, writes against the bytes of the arrays
  (numpy.save adds next to nothing);
- the fixed cost of a call on a small field (100,000 particles in one time step with one scalar,
  1.6 MB of particles): read_particles and its block against numpy.load of the same two arrays,
  write_particles over the set of the write before against numpy.save of the two arrays beside
  their files and os.replace over them, without and with os.fsync, as paired medians; with
  --calls, one of each is marked for bench/readme_figures.py, which counts their system calls
  under strace;
- the write of plain arrays against the write of the same values as record arrays: 20
  snapshots of 20,000 particles given as (N, 4) float64 arrays with float64 scalar columns
  against particle_t records with float32 columns (aim: within 1.5x), and the tracks above
  given as (100, 4) float64 arrays against the records.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

from brindle.io.particles import read_particles, write_particles
from brindle.types.particles import (Track, TimeStepWithTracks, particle_t, particle_with_track_t,
                                     scalar_with_track_t)
from brindle.types.scale import Scale

try:
    import h5py
except ImportError:
    h5py = None

STEPS = 100
TRACKS = 10000
SNAPSHOTS = 20
SNAPSHOT_PARTICLES = 20000


def make_arrays(seed=1):
    rng = np.random.default_rng(seed)
    particles = np.empty((TRACKS, STEPS), particle_t)
    start = rng.random((TRACKS, 3), dtype=np.float32) * 100
    walk = np.cumsum(rng.normal(0, 0.1, (TRACKS, STEPS, 3)).astype(np.float32), axis=1)
    for a, name in enumerate("xyz"):
        particles[name] = start[:, a:a + 1] + walk[:, :, a]
    particles["intensity"] = rng.random((TRACKS, STEPS), dtype=np.float32) * 1000
    scalar = rng.random((TRACKS, STEPS), dtype=np.float32)
    times = np.arange(STEPS, dtype=np.float64) * 1e-3
    return particles, scalar, times


def ours_write(arrays, path):
    particles, scalar, times = arrays
    tracks = [Track(0, particles[t], {"s": scalar[t]}) for t in range(TRACKS)]
    write_particles({"times": times, "tracks": tracks, "scalar_scales": {"s": Scale()}}, path)


def set_bytes(arrays):
    """Arrays of as many bytes as the set's snapshot and scalar files hold: a 32-byte record
    and the values of the scalar per particle (the shape file is a hole, which takes none)."""
    particles, scalar, _ = arrays
    return np.zeros(particles.size * 32, np.uint8), scalar.copy()


def floor_write(arrays, held, path):
    """What ours_write cannot do without: the caller's Track objects, and the bytes of the set's
    files written from arrays that hold them."""
    particles, scalar, _ = arrays
    tracks = [Track(0, particles[t], {"s": scalar[t]}) for t in range(TRACKS)]
    for name, array in zip(("snapshots", "scalars"), held):
        array.tofile(f"{path}-{name}.bin")
    return tracks


def ours_write_plain_tracks(arrays, path):
    """The tracks of ours_write, each given as a (STEPS, 4) float64 array and float64 values."""
    particles, scalar, times = arrays
    plain = particles.view(np.float32).reshape(TRACKS, STEPS, 4).astype(np.float64)
    values = scalar.astype(np.float64)
    return lambda: write_particles({"times": times, "scalar_scales": {"s": Scale()},
                                    "tracks": [Track(0, plain[t], {"s": values[t]}) for t in range(TRACKS)]}, path())


def snapshot_arrays(seed=2):
    """Per snapshot: (N, 4) float64 positions and intensities, and N float64 values."""
    rng = np.random.default_rng(seed)
    return [(rng.random((SNAPSHOT_PARTICLES, 4)) * 100, rng.random(SNAPSHOT_PARTICLES)) for _ in range(SNAPSHOTS)]


def snapshot_dict(snapshots, plain):
    """The snapshots as a custom dict: the plain arrays as they are, or as particle_t records
    with float32 values."""
    if plain:
        particles, values = [p for p, _ in snapshots], [v for _, v in snapshots]
    else:
        particles = [p.astype(np.float32).view(particle_t).reshape(-1) for p, _ in snapshots]
        values = [v.astype(np.float32) for _, v in snapshots]
    return {"times": [float(t) for t in range(SNAPSHOTS)], "particles": particles,
            "scalar_scales": {"s": Scale()}, "scalars": {"s": values}}


def numpy_write_snapshots(snapshots, path):
    for i, (particles, values) in enumerate(snapshots):
        np.save(f"{path}-p{i}.npy", particles)
        np.save(f"{path}-v{i}.npy", values)


def ours_read(path):
    field = read_particles(path)
    blocks = [field[i] for i in range(len(field))]
    return blocks, field.times(), field.tracks()


def floor_read(arrays):
    """What ours_read returns, built from the arrays in memory: the read without the file."""
    particles, scalar, times = arrays
    ids = np.arange(TRACKS, dtype=np.uint64)
    blocks = []
    for step in range(STEPS):
        rows = np.empty(TRACKS, particle_with_track_t)
        rows["track_id"] = ids
        rows["particle"] = particles[:, step]
        values = np.empty(TRACKS, scalar_with_track_t)
        values["track_id"] = ids
        values["value"] = scalar[:, step]
        blocks.append(TimeStepWithTracks(rows, {"s": values}, {}))
    placed = np.zeros((TRACKS, STEPS), particle_t)
    placed[...] = particles
    placed_scalar = np.zeros((TRACKS, STEPS), np.float32)
    placed_scalar[...] = scalar
    rows, values = list(placed), list(placed_scalar)
    tracks = [Track(0, rows[t], {"s": values[t]}) for t in range(TRACKS)]
    return blocks, times.copy(), tracks


def ours_restore(path, target):
    write_particles(read_particles(path), target)


def numpy_write(arrays, path):
    for name, array in zip(("particles", "scalar", "times"), arrays):
        np.save(f"{path}-{name}.npy", array)


def numpy_replace(arrays, path):
    """numpy's road to replacing the arrays' files safely: each written beside its file, synced and
    renamed over it."""
    for name, array in zip(("particles", "scalar", "times"), arrays):
        with open(f"{path}-{name}.new", "wb") as stream:
            np.save(stream, array)
            stream.flush()
            os.fsync(stream.fileno())
        os.replace(f"{path}-{name}.new", f"{path}-{name}.npy")


def numpy_read(path):
    return [np.load(f"{path}-{name}.npy") for name in ("particles", "scalar", "times")]


def h5_write(arrays, path):
    with h5py.File(path + ".h5", "w") as file:
        for name, array in zip(("particles", "scalar", "times"), arrays):
            file.create_dataset(name, data=array)


def h5_read(path):
    with h5py.File(path + ".h5", "r") as file:
        return [file[name][()] for name in ("particles", "scalar", "times")]


SMALL_PARTICLES = 100000


def small_field(seed=3):
    rng = np.random.default_rng(seed)
    particles = rng.random((SMALL_PARTICLES, 4), dtype=np.float32).view(particle_t).reshape(-1)
    values = rng.random(SMALL_PARTICLES, dtype=np.float32)
    return {"times": [0.0], "particles": [particles], "scalar_scales": {"s": Scale()}, "scalars": {"s": [values]}}


def small_roads(folder):
    """The small field's calls and their numpy peers, each after a first call of its own."""
    field = small_field()
    arrays = (field["particles"][0], field["scalars"]["s"][0])
    path = os.path.join(folder, "small")
    names = [f"{path}-{name}.npy" for name in ("particles", "scalar")]

    def replace(sync):
        for name, array in zip(names, arrays):
            with open(name + ".new", "wb") as stream:
                np.save(stream, array)
                if sync:
                    stream.flush()
                    os.fsync(stream.fileno())
            os.replace(name + ".new", name)

    def read():
        field = read_particles(path)
        return field, field[0]

    roads = {
        "read": read,
        "np-load": lambda: [np.load(name) for name in names],
        "write": lambda: write_particles(field, path),
        "np-replace": lambda: replace(False),
        "np-replace-fsync": lambda: replace(True),
    }
    roads["write"]()
    roads["np-replace"]()
    return roads


def mark(name):
    """A probe of a name that is no file: readme_figures.py counts the system calls between two."""
    os.path.exists(f"/nonexistent-brindle-calls/{name}")


def marked_calls(folder):
    for name, road in small_roads(folder).items():
        mark(f"{name}-start")
        kept = road()
        mark(f"{name}-end")
        del kept  # what a call gives back goes after its count


def paired_median(first, second, rounds):
    """The median of the ratios first / second, each pair run back to back, in turns first."""
    ratios = []
    for round_ in range(rounds):
        times = {}
        for which in ((first, second) if round_ % 2 == 0 else (second, first)):
            start = time.perf_counter()
            which()
            times[which] = time.perf_counter() - start
        ratios.append(times[first] / times[second])
    return sorted(ratios)[len(ratios) // 2]


def best(function, rounds, prepare=None):
    times = []
    for _ in range(rounds):
        if prepare is not None:
            prepare()
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times)


def unique(folder, stem):
    best.counter = getattr(best, "counter", 0) + 1
    return os.path.join(folder, f"{stem}{best.counter}")


def peak_in_child(road, folder):
    """Peak resident memory that the road adds, in bytes, measured in a fresh interpreter."""
    result = subprocess.run([sys.executable, __file__, "--child", road, "--folder", folder],
                            capture_output=True, text=True, check=True)
    return int(result.stdout.split()[-1])


def high_water_mark():
    """VmHWM in bytes (ru_maxrss would carry the parent's peak over the exec)."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmHWM in /proc/self/status")


def child(road, folder):
    arrays = make_arrays() if road.endswith("write") or road == "floor-read" else None
    base = os.path.join(folder, "base")
    with open("/proc/self/clear_refs", "w") as peak:
        peak.write("5")  # the high-water mark starts again from the resident size
    before = high_water_mark()
    roads = {
        "ours-write": lambda: ours_write(arrays, os.path.join(folder, "child-ours")),
        "numpy-write": lambda: numpy_write(arrays, os.path.join(folder, "child-numpy")),
        "h5-write": lambda: h5_write(arrays, os.path.join(folder, "child-h5")),
        "ours-read": lambda: ours_read(base),
        "floor-read": lambda: floor_read(arrays),
        "numpy-read": lambda: numpy_read(base),
        "h5-read": lambda: h5_read(base),
        "ours-restore": lambda: ours_restore(base, os.path.join(folder, "child-restore")),
    }
    kept = roads[road]()
    after = high_water_mark()
    del kept
    print(after - before)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--folder")
    parser.add_argument("--child")
    parser.add_argument("--calls", action="store_true", help="only the marked calls on the small field")
    parser.add_argument("--small-rounds", type=int, default=21)
    args = parser.parse_args()
    if args.child:
        child(args.child, args.folder)
        return
    if args.calls:
        with tempfile.TemporaryDirectory(dir=args.folder) as folder:
            marked_calls(folder)
        return
    with tempfile.TemporaryDirectory(dir=args.folder) as folder:
        arrays = make_arrays()
        base = os.path.join(folder, "base")
        ours_write(arrays, base)
        numpy_write(arrays, base)
        if h5py is not None:
            h5_write(arrays, base)
        # What the writes over a set and the safe replacements replace from their first round on.
        over = os.path.join(folder, "over")
        ours_write(arrays, over)
        numpy_replace(arrays, over)
        held = set_bytes(arrays)
        count = arrays[0].size
        print(f"{count} particles, {STEPS} time steps, {TRACKS} tracks, 1 scalar; best of {args.rounds}")

        results = {
            "write_particles": best(lambda: ours_write(arrays, unique(folder, "w")), args.rounds),
            "numpy.save": best(lambda: numpy_write(arrays, unique(folder, "n")), args.rounds),
            "write floor": best(lambda: floor_write(arrays, held, unique(folder, "f")), args.rounds),
            "re-store": best(lambda: ours_restore(base, unique(folder, "r")), args.rounds),
            "store over": best(lambda: ours_write(arrays, over), args.rounds),
            "numpy replace": best(lambda: numpy_replace(arrays, over), args.rounds),
            "read_particles": best(lambda: ours_read(base), args.rounds),
            "numpy.load": best(lambda: numpy_read(base), args.rounds),
            "read floor": best(lambda: floor_read(arrays), args.rounds),
        }
        snapshots = snapshot_arrays()
        records, plain = snapshot_dict(snapshots, False), snapshot_dict(snapshots, True)
        results["snapshot records"] = best(lambda: write_particles(records, unique(folder, "s")), args.rounds)
        results["snapshot plain"] = best(lambda: write_particles(plain, unique(folder, "s")), args.rounds)
        results["snapshot np.save"] = best(lambda: numpy_write_snapshots(snapshots, unique(folder, "z")),
                                           args.rounds)
        results["tracks plain"] = best(ours_write_plain_tracks(arrays, lambda: unique(folder, "t")), args.rounds)
        if h5py is not None:
            results["h5py write"] = best(lambda: h5_write(arrays, unique(folder, "h")), args.rounds)
            results["h5py read"] = best(lambda: h5_read(base), args.rounds)
        for name, seconds in results.items():
            print(f"{name:>16}: {seconds * 1e3:9.1f} ms")
        print(f"read / numpy.load: {results['read_particles'] / results['numpy.load']:.2f}")
        print(f"read / floor: {results['read_particles'] / results['read floor']:.2f}")
        if h5py is not None:
            print(f"read / h5py read: {results['read_particles'] / results['h5py read']:.2f}")
        print(f"write / numpy.save: {results['write_particles'] / results['numpy.save']:.2f}")
        print(f"write / floor: {results['write_particles'] / results['write floor']:.2f}")
        if h5py is not None:
            print(f"write / h5py write: {results['write_particles'] / results['h5py write']:.2f}")
        print(f"re-store / numpy.save: {results['re-store'] / results['numpy.save']:.2f}")
        print(f"re-store / write: {results['re-store'] / results['write_particles']:.2f}")
        print(f"store over / numpy replace: {results['store over'] / results['numpy replace']:.2f}")
        print(f"{SNAPSHOTS} x {SNAPSHOT_PARTICLES} particles, plain / records: "
              f"{results['snapshot plain'] / results['snapshot records']:.2f} (aim 1.5), "
              f"records / numpy.save: {results['snapshot records'] / results['snapshot np.save']:.2f}")
        print(f"tracks plain / records: {results['tracks plain'] / results['write_particles']:.2f} (aim 1.5)")

        small = small_roads(folder)
        print(f"small field: {SMALL_PARTICLES} particles, 1 time step, 1 scalar; paired medians of {args.small_rounds}")
        print(f"small read / numpy.load: {paired_median(small['read'], small['np-load'], args.small_rounds):.2f}")
        print(f"small write over a set / numpy.save and os.replace: "
              f"{paired_median(small['write'], small['np-replace'], args.small_rounds):.2f}")
        print(f"small write over a set / numpy.save, os.fsync and os.replace: "
              f"{paired_median(small['write'], small['np-replace-fsync'], args.small_rounds):.2f}")

        roads = ["ours-write", "numpy-write", "ours-read", "floor-read", "numpy-read", "ours-restore"]
        if h5py is not None:
            roads += ["h5-write", "h5-read"]
        peaks = {road: peak_in_child(road, folder) for road in roads}
        for road, peak in peaks.items():
            print(f"{road:>16} peak: {peak / 2**20:8.1f} MiB")
        # numpy.save writes the arrays as they are, adding next to nothing: the write is
        # weighed against the bytes of the arrays instead.
        given = sum(array.nbytes for array in arrays)
        print(f"peak write / bytes of the arrays: {peaks['ours-write'] / given:.2f}")
        print(f"peak re-store / bytes of the arrays: {peaks['ours-restore'] / given:.2f}")
        print(f"peak read / numpy: {peaks['ours-read'] / max(peaks['numpy-read'], 1):.2f}")
        print(f"peak read / floor: {peaks['ours-read'] / max(peaks['floor-read'], 1):.2f}")


if __name__ == "__main__":
    main()
