"""Particle fields read with brindle.io.particles: record types of particles and scalars,
the blocks of time-resolved and multi-pulse fields, and tracks. The field classes that
read_particles returns are in brindle.io.particles.

Record types (numpy structured dtypes):

particle_t
    One particle: "x", "y", "z" and "intensity", each a float32.
particle_with_track_t
    A particle with the id of its track: "track_id" (uint64; 2**64 - 1 for a particle on
    no track) and "particle" (a particle_t).
scalar_with_track_t
    A scalar value of a particle with the id of the particle's track: "track_id" (uint64)
    and "value" (float32).
"""

from enum import IntEnum

import numpy as np

from brindle.types.dtype import RecordType

particle_t = RecordType("particle_t", [("x", np.float32), ("y", np.float32), ("z", np.float32),
                                       ("intensity", np.float32)], """One particle: a numpy record type of four float32 fields.

The particles of the blocks and tracks that read_particles gives are arrays of it, and
write_particles takes them as they are (or rows of four numbers in this order).

Fields
------
x, y, z : float32
    The particle's position; the field's ``scales.x``, ``scales.y`` and ``scales.z`` are
    the scales of the three axes, its ``bounds`` the corners of the measurement volume.
intensity : float32
    The particle's intensity (its brightness in the images); ``scales.i`` is its scale.

Examples
--------
>>> import numpy as np
>>> from brindle.types.particles import particle_t
>>> rows = np.array([(1.0, 2.0, 0.5, 90.0), (1.5, 2.5, 0.5, 80.0)], particle_t)
>>> rows["x"], float(rows[1]["intensity"]), rows.dtype == particle_t
(array([1. , 1.5], dtype=float32), 80.0, True)
""")

particle_with_track_t = RecordType("particle_with_track_t", [("track_id", np.uint64), ("particle", particle_t)],
                                   """A particle with the number of its track: a numpy record type.

The particles of the blocks of a field with tracks that read_particles gives are arrays of it.

Fields
------
track_id : uint64
    The number of the particle's track, from 0 to ``field.track_count - 1``
    (``field.single_track(track_id)`` reads it); 2**64 - 1 for a particle on no track.
particle : particle_t
    The particle: "x", "y", "z" and "intensity", each a float32.

Examples
--------
>>> import numpy as np
>>> from brindle.types.particles import particle_with_track_t
>>> rows = np.array([(0, (1.0, 2.0, 0.5, 90.0)), (2**64 - 1, (3.0, 4.0, 0.5, 70.0))], particle_with_track_t)
>>> rows["track_id"], rows["particle"]["x"]
(array([                   0, 18446744073709551615], dtype=uint64), array([1., 3.], dtype=float32))
""")

scalar_with_track_t = RecordType("scalar_with_track_t", [("track_id", np.uint64), ("value", np.float32)],
                                 """A scalar value of a particle with the number of the particle's track: a numpy record type.

The scalars of the blocks of a field with tracks that read_particles gives map each scalar
name to an array of it, one record per particle in the order of the block's particles.

Fields
------
track_id : uint64
    The number of the particle's track, as in particle_with_track_t; 2**64 - 1 for a
    particle on no track.
value : float32
    The scalar's value for the particle; the field's ``scalar_scales`` hold the scale of
    each scalar by its name.

Examples
--------
>>> import numpy as np
>>> from brindle.types.particles import scalar_with_track_t
>>> sizes = np.array([(0, 1.5), (1, 2.0)], scalar_with_track_t)
>>> sizes["value"], int(sizes[1]["track_id"])
(array([1.5, 2. ], dtype=float32), 1)
""")


class Type(IntEnum):
    """Kinds of particle fields by their snapshots (pulses) per block: TIME_RESOLVED (1),
    DOUBLE_PULSE (2) and FOUR_PULSE (4), the type_id of a field that read_particles returns.

    Examples
    --------
    >>> from brindle.types.particles import Type
    >>> Type(2), int(Type.FOUR_PULSE)
    (<Type.DOUBLE_PULSE: 2>, 4)
    """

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


_SNAPSHOT = """

    ``len(snapshot)`` is its number of particles.

    Parameters
    ----------
    particles : numpy.ndarray of {record}
        The particles, one record each.
    scalars : dict of str to numpy.ndarray
        Per scalar name one value per particle, {values}.{more}

    Examples
    --------
    >>> import numpy as np
    >>> from brindle.types.particles import {name}, {imports}
    >>> rows = np.array([(1.0, 2.0, 0.0, 90.0)], particle_t)
    >>> snapshot = {name}({given}, {{}}{extra})
    >>> len(snapshot)
    1
"""


def _snapshot_doc(summary, name, tracks, attributes):
    """The docstring of the snapshot class name, with tracks or not, with attributes or not."""
    return summary + _SNAPSHOT.format(
        name=name,
        record="particle_with_track_t" if tracks else "particle_t",
        values="as scalar_with_track_t records" if tracks else "as float32",
        more="\n    attributes : dict\n        The block's attributes, name (str) -> value." if attributes else "",
        imports="particle_t, particle_with_track_t" if tracks else "particle_t",
        given="np.array([(7, rows[0])], particle_with_track_t)" if tracks else "rows",
        extra=", {}" if attributes else "")


class IPRPulse(_Snapshot):
    __doc__ = _snapshot_doc("One snapshot (pulse) of a multi-pulse block of a field without tracks.", "IPRPulse",
                            False, False)

    __slots__ = ()


class PulseWithTracks(_Snapshot):
    __doc__ = _snapshot_doc("One snapshot (pulse) of a multi-pulse block of a field with tracks.", "PulseWithTracks",
                            True, False)

    __slots__ = ()


class _TimeStep(_Snapshot):
    __slots__ = ("attributes",)

    def __init__(self, particles, scalars, attributes):
        super().__init__(particles, scalars)
        self.attributes = attributes


class IPRTimeStep(_TimeStep):
    __doc__ = _snapshot_doc("One block (time step) of a time-resolved field without tracks.", "IPRTimeStep", False,
                            True)

    __slots__ = ()


class TimeStepWithTracks(_TimeStep):
    __doc__ = _snapshot_doc("One block (time step) of a time-resolved field with tracks.", "TimeStepWithTracks",
                            True, True)

    __slots__ = ()


class MultiPulse:
    """One block of a double- or four-pulse field: its pulses in order and its attributes.

    ``len(block)`` is its number of pulses, and ``block[p]`` is pulse p.

    Parameters
    ----------
    pulses : tuple of IPRPulse or PulseWithTracks
        One snapshot per pulse, in the block's order.
    attributes : dict
        The block's attributes, name (str) -> value.

    Examples
    --------
    >>> import numpy as np
    >>> from brindle.types.particles import IPRPulse, MultiPulse, particle_t
    >>> pulses = (IPRPulse(np.zeros(2, particle_t), {}), IPRPulse(np.zeros(3, particle_t), {}))
    >>> block = MultiPulse(pulses, {})
    >>> len(block), len(block[1])
    (2, 3)
    """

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
    """One track: where its first particle is, one particle per snapshot of its run, and
    per scalar one value per particle.

    ``read_particles`` fields give tracks; ``write_particles`` takes them in the "tracks"
    of a custom dict. ``len(track)`` is its number of particles.

    Parameters
    ----------
    start : int or tuple of 2 int
        Where the first particle is: its time step (time-resolved fields) or block
        (double-pulse fields), or the pair (block, pulse) in four-pulse fields. For
        writing, whole numbers within the field, so that the track's particles end at
        its last snapshot or before.
    particles : numpy.ndarray or sequence
        One particle per snapshot from start on: read tracks hold an array of particle_t;
        for writing also an (N, 4) array of any real dtype or rows of 4 numbers x, y, z,
        intensity.
    scalars : dict of str to array_like
        Per scalar name one value per particle.

    Examples
    --------
    >>> import numpy as np
    >>> from brindle.types.particles import Track
    >>> track = Track(2, np.array([[0.0, 0.0, 0.0, 80.0], [0.5, 0.0, 0.0, 81.0]]), {"diameter": [0.1, 0.2]})
    >>> track
    <Track from 2 of 2 particles>
    """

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
