"""Particle fields that differ in every block, and the digest of a field read, shared by the tests
and the child interpreters they start."""

import hashlib

import numpy as np

from brindle.types.scale import Scale


def field(blocks, seed):
    """A field whose every block has its own time, particles and scalar values."""
    return {"times": [seed + 0.25 * b for b in range(blocks)],
            "particles": [np.full((40 + 7 * b, 4), seed * 10 + b, np.float32) for b in range(blocks)],
            "scalar_scales": {"d": Scale()},
            "scalars": {"d": [np.arange(40 + 7 * b, dtype=np.float32) + seed for b in range(blocks)]}}


def digest(read):
    """The times, particles and scalar values of every block of a field read, block after block."""
    h = hashlib.sha1(np.asarray(read.times()).tobytes())
    for b in range(len(read)):
        block = read[b]
        h.update(block.particles.tobytes())
        h.update(block.scalars["d"].tobytes())
    return h.hexdigest()
