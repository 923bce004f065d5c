"""glean of a file of many tiny frames beside the C++ import of the same file.

Run with the project's environment, e.g. `.venv/bin/python bench/python_many_frames.py`.
An IM7 file of --frames frames of 1 x 1 words (50,000 by default; the pixels of all packed
in one zlib block) is read by glean and by ImportBuffer (build/bench/bench_buffer_import),
each in a fresh process, and the best processor time and peak resident memory added of
--rounds reads are printed for both, with their ratios: what the Python objects of every
frame (a frame, its components, scales and attributes) cost beside the C++ buffer.
"""

import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

import brindle

CHILD = """
import resource, sys
from brindle.io.glean import glean

def peak():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024

with open("/proc/self/clear_refs", "w") as reset:
    reset.write("5")
before = peak()
usage = resource.getrusage(resource.RUSAGE_SELF)
start = usage.ru_utime + usage.ru_stime
buffer = glean(sys.argv[1])
usage = resource.getrusage(resource.RUSAGE_SELF)
print(f"{len(buffer.frames)} frames, processor {usage.ru_utime + usage.ru_stime - start:.3f} s, "
      f"peak added {(peak() - before) / 1e6:.1f} MB")
"""

RESULT = re.compile(r"(\d+) frames, processor ([\d.]+) s, peak added ([\d.]+) MB")


def tiny_frames_file(path, frames):
    """An IM7 file of frames of 1 x 1 words in one zlib block (pack type 2), padded with
    zeros behind its end tag to two bytes a frame, so that the reader's budget, which
    grows with the file's size, admits that many frames."""
    header = struct.pack("<4h4i", 0, 2, 0, 0, 1, 1, 1, frames).ljust(256, b"\0")
    packed = zlib.compress(bytes(2 * frames))
    data = header + struct.pack("<I", len(packed)) + packed + bytes(8)
    with open(path, "wb") as stream:
        stream.write(data.ljust(max(len(data), 2 * frames), b"\0"))


def best_of(command, rounds, frames):
    """The least processor time and peak of the rounds, each a fresh process."""
    best = None
    for _ in range(rounds):
        output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
        found = RESULT.search(output)
        if not found or int(found.group(1)) != frames:
            raise RuntimeError(f"{command[0]} read no {frames} frames: {output.strip()}")
        seconds, megabytes = float(found.group(2)), float(found.group(3))
        best = (seconds, megabytes) if best is None else (min(best[0], seconds), min(best[1], megabytes))
    return best


def default_importer():
    # The package is staged in <build>/python/brindle; the benchmarks are built in <build>/bench.
    build = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(brindle.__file__))))
    return os.path.join(build, "bench", "bench_buffer_import")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--frames", type=int, default=50000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--folder", help="where the temporary folder of the file is made")
    parser.add_argument("--importer", default=default_importer(), help="the bench_buffer_import program")
    arguments = parser.parse_args()
    if arguments.frames < 1 or arguments.rounds < 1:
        parser.error("--frames and --rounds must be positive")
    if not os.access(arguments.importer, os.X_OK):
        parser.error(f"no bench_buffer_import program at {arguments.importer}")
    with tempfile.TemporaryDirectory(dir=arguments.folder) as folder:
        path = os.path.join(folder, "frames.im7")
        tiny_frames_file(path, arguments.frames)
        print(f"a file of {arguments.frames} frames of 1 x 1 words, {os.path.getsize(path)} bytes; "
              f"best of {arguments.rounds} reads, each in a process of its own")
        ours = best_of([sys.executable, "-c", CHILD, path], arguments.rounds, arguments.frames)
        theirs = best_of([arguments.importer, path], arguments.rounds, arguments.frames)
    print(f"  glean          processor {ours[0]:7.3f} s   peak added {ours[1]:8.1f} MB")
    print(f"  ImportBuffer   processor {theirs[0]:7.3f} s   peak added {theirs[1]:8.1f} MB")
    print(f"  ratio          processor {ours[0] / theirs[0]:7.2f}     peak added {ours[1] / theirs[1]:8.2f}")


if __name__ == "__main__":
    main()
