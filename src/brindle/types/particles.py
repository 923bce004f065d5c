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
