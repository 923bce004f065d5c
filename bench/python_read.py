"""Reading and writing buffer files from Python beside numpy, TIFF and HDF5.

Run with the project's environment, e.g. `.venv/bin/python bench/python_read.py`.
For a camera-like 2048 x 2048 uint16 image it prints, from one run, the best wall time
of several rounds (the cases of a group take turns, files warm in the page cache) and
the ratio of glean and inscribe to each peer:

- uncompressed: glean against numpy.fromfile of the same file's bytes, tifffile.imread
  and h5py; inscribe over the file of the call before against numpy.tofile of as many
  bytes as inscribe writes, the same written beside the file, synced and renamed over it
  (the safe replacement that inscribe makes), tifffile.imwrite and h5py;
- inscribe against numpy.tofile once more, each call writing a file that does not exist
  yet, so that neither pays for replacing the file of the call before;
- the Zlib pack type against tifffile with zlib and h5py with gzip, both at level 6;
- the peak resident memory that each call adds in a fresh interpreter, as a multiple of
  the bytes of the arrays it returns (reads) or is given (writes);
- the sizes of the packed blocks against zlib's level 6 of the same bytes;
- what a call costs besides its bytes: glean of a file of 200 frames of 64 x 64 against
  numpy.load of the same frames as one array, glean of a single 64 x 64 and 512 x 512 frame
  against numpy.fromfile of its file, inscribe of the 200 frames over a file and to a new
  path against numpy.save likewise (medians of rounds in which the cases take turns, and
  the median of the ratios of each round), and, when strace is installed, the system calls
  of one such call after a first one, with the threads that the Zlib calls of the large
  image start.

tifffile (python3-tifffile) and h5py (python3-h5py) are optional; their rows are left
out without them. The files lie in a new temporary folder, under --folder when given; the
file system that holds it, with its mount options, is printed first, since replacing a file
costs what that file system spends on freeing the old one (with "discard", a wait for the
device).
"""

import argparse
import os
import re
import resource
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import numpy as np

from brindle.io.glean import glean
from brindle.io.inscribe import inscribe

try:
    import tifffile
except ImportError:
    tifffile = None

try:
    import h5py
except ImportError:
    h5py = None

SIZE = 2048
SMALL = 64
SMALL_COUNT = 100
LEVEL = 6


def camera_image(height, width, seed=1):
    """A smooth 12-bit scene with sensor noise, stored as uint16."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    scene = 1800 + 900 * np.sin(x / 97.0) * np.cos(y / 61.0)
    noise = rng.normal(0, 25, (height, width))
    return np.clip(scene + noise, 0, 4095).astype(np.uint16)


def timed_rounds(cases, rounds, prepare=None):
    """The seconds of every call of each (name, function), round by round, the cases taking
    turns within every round so that a busy machine weighs on all of them alike; prepare,
    when given, runs untimed before every call. Each round starts with the next case, so that
    none always follows the same one (the memory that one call frees is what the next gets)."""
    times = {name: [] for name, _ in cases}
    for round_number in range(rounds):
        first = round_number % len(cases)
        for name, function in cases[first:] + cases[:first]:
            if prepare is not None:
                prepare()
            start = time.perf_counter()
            function()
            times[name].append(time.perf_counter() - start)
    return times


def timed_together(cases, rounds, prepare=None):
    """Best and median seconds of each case of timed_rounds."""
    times = timed_rounds(cases, rounds, prepare)
    return {name: (min(values), statistics.median(values)) for name, values in times.items()}


def paired_ratio(times, subject, peer):
    """The median over the rounds of subject's time over peer's in the same round."""
    return statistics.median(ours / theirs for ours, theirs in zip(times[subject], times[peer]))


def new_file_writes(folder, image, rounds):
    """inscribe against numpy.tofile, each writing a file that does not exist yet (the one
    of the call before is removed untimed): the writers alone, without what the file
    system spends on a file that replaces or truncates the one written just before."""
    plain = os.path.join(folder, "plain.im7")
    same_bytes = np.frombuffer(open(plain, "rb").read(), dtype=np.uint8).copy()
    target = os.path.join(folder, "new.im7")

    def remove():
        if os.path.exists(target):
            os.remove(target)

    times = timed_together([("inscribe", lambda: inscribe(image, target, compress=False)),
                            ("numpy.tofile", lambda: same_bytes.tofile(target))], rounds, remove)
    report_group("write, uncompressed, each call to a new file", times, ["inscribe"], ["numpy.tofile"])


def peak_rss_added(statement, setup):
    """Peak resident bytes that `statement` adds in a fresh interpreter after `setup`.
    The high-water mark is VmHWM, set back to the resident size after the setup (ru_maxrss
    would carry over the peaks of the setup and of this process, which forked it)."""
    program = f"""
def high_water():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
{setup}
with open("/proc/self/clear_refs", "w") as peak:
    peak.write("5")
before = high_water()
result = {statement}
print(high_water() - before)
"""
    output = subprocess.run([sys.executable, "-c", program], check=True, capture_output=True, text=True)
    return int(output.stdout.strip())


def arrays_of(buffer):
    return [plane for frame in buffer.frames for component in frame.components.values() for plane in component]


def read_glean(path):
    return arrays_of(glean(path))


def read_h5(path):
    with h5py.File(path, "r") as file:
        return file["image"][()]


def write_h5(path, image, **options):
    with h5py.File(path, "w") as file:
        file.create_dataset("image", data=image, **options)


def report_group(title, times, subject, peers):
    """One line per case; the subject's lines give its ratio to every peer, of the best
    times and of the medians."""
    print(title)
    for name, (best, median) in times.items():
        print(f"  {name:<30} best {best * 1e3:8.2f} ms   median {median * 1e3:8.2f} ms")
    for name in subject:
        for peer in peers:
            print(f"  {name} / {peer}: {times[name][0] / times[peer][0]:5.2f}x "
                  f"(medians {times[name][1] / times[peer][1]:5.2f}x)")


def safe_replace(array, path):
    """numpy's road to replacing a file safely: written beside it, synced and renamed over it."""
    with open(path + ".new", "wb") as stream:
        array.tofile(stream)
        stream.flush()
        os.fsync(stream.fileno())
    os.replace(path + ".new", path)


def file_cases(folder, image):
    """Files of the image for every reader, and the writers that make them."""
    paths = {name: os.path.join(folder, name) for name in
             ("plain.im7", "packed.im7", "raw", "plain.tif", "zlib.tif", "plain.h5", "gzip.h5", "out.im7",
              "out.raw", "out.tif", "out.h5")}
    writers = {
        "plain": {"inscribe": lambda: inscribe(image, paths["out.im7"], compress=False)},
        "packed": {"inscribe": lambda: inscribe(image, paths["out.im7"])},
    }
    inscribe(image, paths["plain.im7"], compress=False)
    inscribe(image, paths["packed.im7"])
    # As many bytes as the uncompressed IM7 file, for numpy's own writer.
    same_bytes = np.frombuffer(open(paths["plain.im7"], "rb").read(), dtype=np.uint8).copy()
    writers["plain"]["numpy.tofile"] = lambda: same_bytes.tofile(paths["out.raw"])
    writers["plain"]["tofile + fsync + os.replace"] = lambda: safe_replace(same_bytes, paths["out.raw"])
    if tifffile is not None:
        tifffile.imwrite(paths["plain.tif"], image)
        tifffile.imwrite(paths["zlib.tif"], image, compression="zlib", compressionargs={"level": LEVEL})
        writers["plain"]["tifffile.imwrite"] = lambda: tifffile.imwrite(paths["out.tif"], image)
        writers["packed"]["tifffile.imwrite zlib"] = lambda: tifffile.imwrite(
            paths["out.tif"], image, compression="zlib", compressionargs={"level": LEVEL})
    if h5py is not None:
        write_h5(paths["plain.h5"], image)
        write_h5(paths["gzip.h5"], image, compression="gzip", compression_opts=LEVEL)
        writers["plain"]["h5py"] = lambda: write_h5(paths["out.h5"], image)
        writers["packed"]["h5py gzip"] = lambda: write_h5(paths["out.h5"], image, compression="gzip",
                                                          compression_opts=LEVEL)
    for path in paths.values():
        if os.path.exists(path):
            with open(path, "rb") as stream:
                stream.read()
    readers = {
        "plain": {"glean": lambda: read_glean(paths["plain.im7"]),
                  "numpy.fromfile": lambda: np.fromfile(paths["plain.im7"], dtype=np.uint8)},
        "packed": {"glean": lambda: read_glean(paths["packed.im7"])},
    }
    if tifffile is not None:
        readers["plain"]["tifffile.imread"] = lambda: tifffile.imread(paths["plain.tif"])
        readers["packed"]["tifffile.imread zlib"] = lambda: tifffile.imread(paths["zlib.tif"])
    if h5py is not None:
        readers["plain"]["h5py"] = lambda: read_h5(paths["plain.h5"])
        readers["packed"]["h5py gzip"] = lambda: read_h5(paths["gzip.h5"])
    return paths, readers, writers


def block_sizes(path):
    """Packed lengths of the pixel block (behind the header) and of the mask block (its
    position in entry 5 of the offset table) of a single-block IM7 file."""
    with open(path, "rb") as stream:
        data = stream.read()
    pixels = struct.unpack_from("<I", data, 256)[0]
    mask_at = struct.unpack_from("<Q", data, len(data) - 256 + 5 * 8)[0]
    mask = struct.unpack_from("<I", data, mask_at + 4)[0]
    return pixels, mask


def large_files(folder, rounds):
    image = camera_image(SIZE, SIZE)
    paths, readers, writers = file_cases(folder, image)
    returned = sum(a.nbytes for a in read_glean(paths["plain.im7"]))
    assert np.array_equal(arrays_of(glean(paths["packed.im7"]))[0], image)
    print(f"{SIZE}x{SIZE} uint16 camera image ({image.nbytes / 2**20:.1f} MiB of pixels); glean returns "
          f"{returned / 2**20:.1f} MiB of arrays (pixels and mask)")
    print(f"files: IM7 uncompressed {os.path.getsize(paths['plain.im7'])} bytes, IM7 Zlib "
          f"{os.path.getsize(paths['packed.im7'])} bytes"
          + (f", TIFF zlib {os.path.getsize(paths['zlib.tif'])} bytes" if tifffile else "")
          + (f", HDF5 gzip {os.path.getsize(paths['gzip.h5'])} bytes" if h5py else ""))
    pixel_block, mask_block = block_sizes(paths["packed.im7"])
    pixel_level6 = len(zlib.compress(image.tobytes(), LEVEL))
    mask_level6 = len(zlib.compress(np.ones(image.shape, np.uint8).tobytes(), LEVEL))
    packed_size = os.path.getsize(paths["packed.im7"])
    with_level6 = packed_size - pixel_block - mask_block + pixel_level6 + mask_level6
    print(f"packed blocks against zlib level {LEVEL} of the same bytes: pixels {pixel_block} / {pixel_level6} = "
          f"{pixel_block / pixel_level6:.4f}, mask {mask_block} / {mask_level6} = {mask_block / mask_level6:.4f}; "
          f"the file against the same file with zlib's blocks: {packed_size} / {with_level6} = "
          f"{packed_size / with_level6:.4f}")
    print()

    for kind, title in (("plain", "uncompressed"), ("packed", f"Zlib pack type (peers at level {LEVEL})")):
        times = timed_together(list(readers[kind].items()), rounds)
        report_group(f"read, {title}", times, ["glean"], [n for n in readers[kind] if n != "glean"])
        times = timed_together(list(writers[kind].items()), rounds)
        report_group(f"write, {title}", times, ["inscribe"], [n for n in writers[kind] if n != "inscribe"])
        print()
    new_file_writes(folder, image, rounds)
    print()

    print("peak resident memory a call adds, against the bytes of the arrays returned (reads) or given (writes)")
    image_setup = ("import numpy as np, sys\nsys.path.insert(0, %r)\nfrom python_read import camera_image\n"
                   "image = camera_image(%d, %d)\n" % (os.path.dirname(os.path.abspath(__file__)), SIZE, SIZE))
    cases = [("glean, uncompressed", f"glean({paths['plain.im7']!r})", "from brindle.io.glean import glean", returned),
             ("glean, Zlib", f"glean({paths['packed.im7']!r})", "from brindle.io.glean import glean", returned),
             ("numpy.fromfile", f"np.fromfile({paths['plain.im7']!r}, dtype=np.uint8)", "import numpy as np",
              os.path.getsize(paths["plain.im7"])),
             ("inscribe, uncompressed", f"inscribe(image, {paths['out.im7']!r}, compress=False)",
              image_setup + "from brindle.io.inscribe import inscribe", image.nbytes),
             ("inscribe, Zlib", f"inscribe(image, {paths['out.im7']!r})",
              image_setup + "from brindle.io.inscribe import inscribe", image.nbytes)]
    if tifffile is not None:
        cases += [("tifffile.imread", f"tifffile.imread({paths['plain.tif']!r})", "import tifffile", image.nbytes),
                  ("tifffile.imread zlib", f"tifffile.imread({paths['zlib.tif']!r})", "import tifffile",
                   image.nbytes),
                  ("tifffile.imwrite zlib",
                   f"tifffile.imwrite({paths['out.tif']!r}, image, compression='zlib')",
                   image_setup + "import tifffile", image.nbytes)]
    for name, statement, setup, reference in cases:
        added = peak_rss_added(statement, setup)
        print(f"  {name:<30} {added / 2**20:8.1f} MiB   {added / reference:5.2f}x")
    print()


def small_files(folder, rounds):
    images = [camera_image(SMALL, SMALL, seed) for seed in range(SMALL_COUNT)]
    im7_paths = [os.path.join(folder, f"small{i}.im7") for i in range(SMALL_COUNT)]
    npy_paths = [os.path.join(folder, f"small{i}.npy") for i in range(SMALL_COUNT)]

    def brindle_round_trip(compress=True):
        for image, path in zip(images, im7_paths):
            inscribe(image, path, compress=compress)
        return [glean(path) for path in im7_paths]

    def numpy_round_trip():
        for image, path in zip(images, npy_paths):
            np.save(path, image)
        return [np.load(path) for path in npy_paths]

    times = timed_together([("numpy.save + numpy.load", numpy_round_trip),
                            ("inscribe + glean", brindle_round_trip),
                            ("inscribe + glean, uncompressed", lambda: brindle_round_trip(False))], rounds)
    report_group(f"{SMALL_COUNT} files of {SMALL}x{SMALL} uint16, write then read", times,
                 ["inscribe + glean", "inscribe + glean, uncompressed"], ["numpy.save + numpy.load"])


FRAMES = 200
MARK = "/brindle-bench-mark-"
STRACE = shutil.which("strace")


def system_calls(statement, setup):
    """The system calls of one run of statement in a fresh interpreter, after setup and a
    first run (which starts what lives across calls), and how many threads it started: a
    count per call name, from strace -f between two marks. None without strace."""
    if STRACE is None:
        return None
    program = f"""
import os
{setup}
{statement}
os.path.exists({MARK + "start"!r})
{statement}
os.path.exists({MARK + "end"!r})
"""
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as trace:
        subprocess.run([STRACE, "-f", "-qq", "-o", trace.name, sys.executable, "-c", program], check=True,
                       capture_output=True)
        lines = trace.read().splitlines()
    counts = {}
    inside = False
    for line in lines:
        if MARK + "start" in line:
            inside = True
        elif MARK + "end" in line:
            break
        elif inside and "resumed>" not in line:
            # "pid name(arguments) = result", or "pid name(arguments <unfinished ...>".
            found = re.match(r"^\d+\s+(\w+)\(", line)
            if found:
                counts[found.group(1)] = counts.get(found.group(1), 0) + 1
    return counts


def call_counts(counts):
    """The text of a count of system calls: the total and the most frequent ones."""
    common = sorted(counts.items(), key=lambda item: -item[1])[:4]
    return f"{sum(counts.values())} ({', '.join(f'{name} {count}' for name, count in common)})"


def fixed_costs(folder, rounds):
    """What a call costs besides its bytes: many small frames, single small and medium
    frames, the Zlib calls of a large image."""
    frames = [camera_image(SMALL, SMALL, seed) for seed in range(FRAMES)]
    stack = np.stack(frames)
    paths = {name: os.path.join(folder, name) for name in
             ("frames.im7", "frames.npy", "64.im7", "512.im7", "zlib.im7", "over.im7", "over.npy", "new.im7",
              "new.npy", "zlib-out.im7")}
    inscribe(frames, paths["frames.im7"], compress=False)
    np.save(paths["frames.npy"], stack)
    inscribe(frames[0], paths["64.im7"], compress=False)
    inscribe(camera_image(512, 512), paths["512.im7"], compress=False)
    inscribe(camera_image(SIZE, SIZE), paths["zlib.im7"])
    inscribe(frames, paths["over.im7"], compress=False)
    np.save(paths["over.npy"], stack)

    def remove_new():
        for name in ("new.im7", "new.npy"):
            if os.path.exists(paths[name]):
                os.remove(paths[name])

    many = rounds * 10
    groups = [
        (f"glean of {FRAMES} frames of {SMALL}x{SMALL} uint16 in one file", many, None,
         [("glean", lambda: glean(paths["frames.im7"])), ("numpy.load", lambda: np.load(paths["frames.npy"]))]),
        (f"glean of one {SMALL}x{SMALL} frame", many * 4, None,
         [("glean", lambda: glean(paths["64.im7"])),
          ("numpy.fromfile", lambda: np.fromfile(paths["64.im7"], dtype=np.uint8))]),
        ("glean of one 512x512 frame", many * 2, None,
         [("glean", lambda: glean(paths["512.im7"])),
          ("numpy.fromfile", lambda: np.fromfile(paths["512.im7"], dtype=np.uint8))]),
        (f"inscribe of {FRAMES} frames of {SMALL}x{SMALL} over a file", many, None,
         [("inscribe", lambda: inscribe(frames, paths["over.im7"], compress=False)),
          ("numpy.save", lambda: np.save(paths["over.npy"], stack))]),
        (f"inscribe of {FRAMES} frames of {SMALL}x{SMALL} to a new path", many, remove_new,
         [("inscribe", lambda: inscribe(frames, paths["new.im7"], compress=False)),
          ("numpy.save", lambda: np.save(paths["new.npy"], stack))]),
    ]
    print("what a call costs besides its bytes, medians of rounds in which the cases take turns")
    for title, group_rounds, prepare, cases in groups:
        times = timed_rounds(cases, group_rounds, prepare)
        subject, peer = cases[0][0], cases[1][0]
        print(f"{title}, {group_rounds} rounds")
        for name, values in times.items():
            print(f"  {name:<16} median {statistics.median(values) * 1e3:8.3f} ms")
        print(f"  {subject} / {peer}: {paired_ratio(times, subject, peer):5.2f}x (paired median), "
              f"{statistics.median(times[subject]) / statistics.median(times[peer]):5.2f}x (medians)")
    print()
    if STRACE is None:
        print("(no system-call counts: strace is not installed)")
        return
    print("system calls of one call after a first one (strace -f)")
    setup = ("import sys, numpy as np\nsys.path.insert(0, %r)\nfrom python_read import camera_image, SMALL, FRAMES\n"
             "from brindle.io.glean import glean\nfrom brindle.io.inscribe import inscribe\n"
             "frames = [camera_image(SMALL, SMALL, seed) for seed in range(FRAMES)]\nstack = np.stack(frames)\n"
             "image = camera_image(%d, %d)\n" % (os.path.dirname(os.path.abspath(__file__)), SIZE, SIZE))
    cases = [
        (f"glean, {FRAMES} frames", f"glean({paths['frames.im7']!r})"),
        (f"numpy.load, {FRAMES} frames", f"np.load({paths['frames.npy']!r})"),
        (f"glean, {SMALL}x{SMALL}", f"glean({paths['64.im7']!r})"),
        (f"numpy.fromfile, {SMALL}x{SMALL}", f"np.fromfile({paths['64.im7']!r}, dtype=np.uint8)"),
        (f"inscribe, {FRAMES} frames", f"inscribe(frames, {paths['over.im7']!r}, compress=False)"),
        (f"numpy.save, {FRAMES} frames", f"np.save({paths['over.npy']!r}, stack)"),
        (f"glean, {SIZE}x{SIZE} Zlib", f"glean({paths['zlib.im7']!r})"),
        (f"inscribe, {SIZE}x{SIZE} Zlib", f"inscribe(image, {paths['zlib-out.im7']!r})"),
    ]
    for name, statement in cases:
        counts = system_calls(statement, setup)
        starts = counts.get("clone", 0) + counts.get("clone3", 0)
        print(f"  {name:<28} {call_counts(counts)}; {starts} thread starts")


def file_system_of(folder):
    """Type and mount options of the file system that holds folder, from /proc/mounts."""
    best = ("", "unknown", "")
    try:
        with open("/proc/mounts") as mounts:
            for line in mounts:
                fields = line.split()
                if len(fields) >= 4:
                    point = fields[1].replace("\\040", " ")
                    inside = folder == point or folder.startswith(point.rstrip("/") + "/")
                    if inside and len(point) >= len(best[0]):
                        best = (point, fields[2], fields[3])
    except OSError:
        pass
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--folder", help="where the temporary folder of the files is made")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(dir=arguments.folder) as folder:
        point, kind, options = file_system_of(os.path.realpath(folder))
        print(f"files in {folder}: {kind} file system at {point} ({options})")
        large_files(folder, arguments.rounds)
        small_files(folder, arguments.rounds)
        print()
        fixed_costs(folder, arguments.rounds)
    print(f"\n(this process peak RSS {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024:.0f} MiB)")


if __name__ == "__main__":
    main()
