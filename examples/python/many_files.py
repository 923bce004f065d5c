"""Every .im7 file of a folder as one dask array, one task per file.

Usage: python many_files.py FOLDER
Each task reads its file with glean and returns only the pixels, so a scheduler moves
arrays between processes, never whole buffers. Dask's threaded scheduler runs several
tasks at once (glean lets the other threads run while it reads and unpacks its file);
with a distributed.Client, the same stack runs on the client's workers.
"""
import sys
from pathlib import Path

import dask
import dask.array as da
from brindle.io.glean import glean


def buffer_files(folder):
    return sorted(str(path) for path in Path(folder).glob("*.im7"))


def first_pixels(path):
    """The pixels of the first plane of the first frame of a buffer file."""
    return glean(path).frames[0].components["PIXEL"][0]


def stack(folder):
    """The first frame's pixels of every file, in name order; the first file gives the
    shape and element type that all must have."""
    paths = buffer_files(folder)
    if not paths:
        raise FileNotFoundError(f"no .im7 files in {folder}")
    first = first_pixels(paths[0])
    tasks = [dask.delayed(first_pixels)(path) for path in paths]
    return da.stack([da.from_delayed(task, first.shape, first.dtype) for task in tasks])


if __name__ == "__main__":
    images = stack(sys.argv[1])
    mean = images.mean(axis=0).compute(scheduler="threads")
    print(f"{len(images)} images of {images.shape[1:]} {images.dtype}; mean of the first pixel {mean[0, 0]:.2f}")
