"""Particle fields read with brindle.io.particles: record types of particles and scalars,
the blocks of time-resolved and multi-pulse fields, and tracks."""

from enum import IntEnum

import numpy as np

# One particle: position and intensity.
particle_t = np.dtype([("x", np.float32), ("y", np.float32), ("z", np.float32), ("intensity", np.float32)])
# A particle with the id of its track; particles on no track carry 2**64 - 1.
particle_with_track_t = np.dtype([("track_id", np.uint64), ("particle", particle_t)])
# A scalar value of a particle with the id of the particle's track.
scalar_with_track_t = np.dtype([("track_id", np.uint64), ("value", np.float32)])


class Type(IntEnum):
    """Kinds of particle fields by their snapshots per block."""

    TIME_RESOLVED = 1
    DOUBLE_PULSE = 2
    FOUR_PULSE = 4


def _as_float32(array):
    """The array as C-contiguous 32-bit floats, each value rounded as it is when given as a
    Python number: dtypes that a 64-bit float does not hold exactly (64-bit integers, long
    doubles) pass through one first."""
    kind, size = array.dtype.kind, array.dtype.itemsize
    if (kind in "iu" and size > 4) or (kind == "f" and size > 8):
        array = array.astype(np.float64)
    return array.astype(np.float32, order="C", subok=False, copy=False)


def particle_rows(particles):
    """Particles given as an array, as one C-contiguous array of rows x, y, z, intensity of
    32-bit floats: a one-dimensional array of particle_t as it is (or copied when strided),
    a two-dimensional array of 4 real columns converted. None for anything else, whose
    particles are taken one by one."""
    if not isinstance(particles, np.ndarray):
        return None
    if particles.ndim == 1 and particles.dtype == particle_t:
        return np.ascontiguousarray(particles)
    if particles.ndim == 2 and particles.shape[1] == 4 and particles.dtype.kind in "iuf":
        return _as_float32(particles)
    return None


def scalar_values(values):
    """Scalar values given as a one-dimensional array of a real dtype, as C-contiguous 32-bit
    floats; None for anything else, whose values are taken one by one."""
    if isinstance(values, np.ndarray) and values.ndim == 1 and values.dtype.kind in "iuf":
        return _as_float32(values)
    return None


def _equal_arrays(first, second):
    return first.keys() == second.keys() and all(np.array_equal(first[k], second[k]) for k in first)


class _Snapshot:
    """Particles of one snapshot with a dict scalar name -> values."""

    __slots__ = ("particles", "scalars")

    def __init__(self, particles, scalars):
        self.particles = particles
        self.scalars = scalars

    def __len__(self):
        return len(self.particles)

    def __eq__(self, other):
        if type(other) is not type(self):
            return NotImplemented
        return np.array_equal(self.particles, other.particles) and _equal_arrays(self.scalars, other.scalars)

    def __repr__(self):
        return f"<{type(self).__name__} of {len(self.particles)} particles>"


class IPRPulse(_Snapshot):
    """One snapshot of a multi-pulse block of a field without tracks."""

    __slots__ = ()


class PulseWithTracks(_Snapshot):
    """One snapshot of a multi-pulse block of a field with tracks."""

    __slots__ = ()


class _TimeStep(_Snapshot):
    __slots__ = ("attributes",)

    def __init__(self, particles, scalars, attributes):
        super().__init__(particles, scalars)
        self.attributes = attributes


class IPRTimeStep(_TimeStep):
    """One block of a time-resolved field without tracks."""

    __slots__ = ()


class TimeStepWithTracks(_TimeStep):
    """One block of a time-resolved field with tracks."""

    __slots__ = ()


class MultiPulse:
    """One block of a double- or four-pulse field: its pulses in order and its attributes."""

    __slots__ = ("pulses", "attributes")

    def __init__(self, pulses, attributes):
        self.pulses = pulses
        self.attributes = attributes

    def __len__(self):
        return len(self.pulses)

    def __getitem__(self, index):
        return self.pulses[index]

    def __repr__(self):
        return f"<MultiPulse of {len(self.pulses)} pulses>"


class Track:
    """One track: where its first particle is (a time step, a block, or for four-pulse
    fields a pair (block, pulse)), one particle per snapshot of its run, and per scalar
    one value per particle."""

    __slots__ = ("start", "particles", "scalars")

    def __init__(self, start, particles, scalars):
        self.start = start
        self.particles = particles
        self.scalars = scalars

    def __len__(self):
        return len(self.particles)

    def __eq__(self, other):
        if not isinstance(other, Track):
            return NotImplemented
        return (self.start == other.start and np.array_equal(self.particles, other.particles)
                and _equal_arrays(self.scalars, other.scalars))

    def __repr__(self):
        return f"<Track from {self.start} of {len(self.particles)} particles>"
