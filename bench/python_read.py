"""Reading and writing buffer files from Python against plain numpy and TIFF.

Run with the project's environment, e.g. `.venv/bin/python bench/python_read.py`.
Prints, per case, the best and median wall time of several runs (files warm in the
page cache) and, for the large reads, the peak resident memory a fresh process adds
while reading. tifffile (Debian's python3-tifffile) is optional.
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

from brindle.io.glean import glean
from brindle.io.inscribe import inscribe

try:
    import tifffile
except ImportError:
    tifffile = None

SIZE = 2048
SMALL = 64
SMALL_COUNT = 100


def camera_image(height, width, seed=1):
    """A smooth 12-bit scene with sensor noise, stored as uint16."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    scene = 1800 + 900 * np.sin(x / 97.0) * np.cos(y / 61.0)
    noise = rng.normal(0, 25, (height, width))
    return np.clip(scene + noise, 0, 4095).astype(np.uint16)


def timed(function, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times), statistics.median(times)


def peak_rss_added(statement, setup):
    """Peak resident bytes that `statement` adds in a fresh interpreter after `setup`.
    The high-water mark is VmHWM, which starts anew with the program (ru_maxrss would
    carry over the peak of this process, which forked it)."""
    program = f"""
def high_water():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
{setup}
before = high_water()
result = {statement}
print(high_water() - before)
"""
    output = subprocess.run([sys.executable, "-c", program], check=True, capture_output=True, text=True)
    return int(output.stdout.strip())


def report(name, times, reference=None):
    best, median = times
    line = f"{name:<34} best {best * 1e3:9.2f} ms   median {median * 1e3:9.2f} ms"
    if reference is not None:
        line += f"   {median / reference[1]:5.2f}x"
    print(line)


def large_reads(folder, repeats):
    image = camera_image(SIZE, SIZE)
    pixel_bytes = image.nbytes
    raw = os.path.join(folder, "image.raw")
    plain = os.path.join(folder, "plain.im7")
    packed = os.path.join(folder, "packed.im7")
    image.tofile(raw)
    inscribe(image, plain, compress=False)
    inscribe(image, packed)
    for path in (raw, plain, packed):
        with open(path, "rb") as stream:
            stream.read()

    def read_plain():
        return glean(plain).frames[0].components["PIXEL"].planes[0]

    assert np.array_equal(read_plain(), image)
    print(f"{SIZE}x{SIZE} uint16 image, {pixel_bytes / 2**20:.1f} MiB of pixels; "
          f"files: raw {os.path.getsize(raw)}, im7 plain {os.path.getsize(plain)}, "
          f"im7 packed {os.path.getsize(packed)} bytes")
    fromfile = timed(lambda: np.fromfile(raw, dtype=np.uint16).reshape(SIZE, SIZE), repeats)
    report("numpy.fromfile", fromfile)
    report("glean, uncompressed", timed(read_plain, repeats), fromfile)
    report("glean, default compression", timed(lambda: glean(packed), repeats), fromfile)
    cases = [("numpy.fromfile", f"np.fromfile({raw!r}, dtype=np.uint16)", "import numpy as np"),
             ("glean, uncompressed", f"glean({plain!r})", "from brindle.io.glean import glean"),
             ("glean, default compression", f"glean({packed!r})", "from brindle.io.glean import glean")]
    if tifffile is not None:
        tif = os.path.join(folder, "image.tif")
        tifffile.imwrite(tif, image)
        with open(tif, "rb") as stream:
            stream.read()
        report("tifffile.imread", timed(lambda: tifffile.imread(tif), repeats), fromfile)
        cases.append(("tifffile.imread", f"tifffile.imread({tif!r})", "import tifffile"))
    else:
        print("tifffile.imread                    (python3-tifffile not installed)")
    for name, statement, setup in cases:
        added = peak_rss_added(statement, setup)
        print(f"peak RSS added, {name:<26} {added / 2**20:8.1f} MiB   {added / pixel_bytes:5.2f}x pixel bytes")


def small_files(folder, repeats):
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

    print(f"{SMALL_COUNT} files of {SMALL}x{SMALL} uint16, write then read")
    reference = timed(numpy_round_trip, repeats)
    report("numpy.save + numpy.load", reference)
    report("inscribe + glean", timed(brindle_round_trip, repeats), reference)
    report("inscribe + glean, uncompressed", timed(lambda: brindle_round_trip(False), repeats), reference)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=15)
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        large_reads(folder, arguments.repeats)
        print()
        small_files(folder, arguments.repeats)
    print(f"\n(this process peak RSS {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024:.0f} MiB)")


if __name__ == "__main__":
    main()
