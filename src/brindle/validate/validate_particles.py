"""Checks of the custom dicts that brindle.io.particles.write_particles stores as particle fields."""

from collections.abc import Mapping
from numbers import Real

import numpy as np

# Pulses per block that a field holds and read_particles reads back as they were written.
PULSE_COUNTS = (1, 2, 4)


def _plural(count, noun):
    return f"{count} {noun}" if count == 1 else f"{count} {noun}s"


def value_count_error(name, values, count, owner):
    """The refusal of the values of scalar name (None: not given) for count particles of owner."""
    given = "no values" if values is None else _plural(len(values), "value")
    return ValueError(f"scalar {name!r} has {given} for {_plural(count, 'particle')} of {owner}")


def non_finite_error(particle, x, y, z):
    """The refusal of a position with a NaN or infinite coordinate when the bounds are taken
    from the positions."""
    return ValueError(f"{particle} has the non-finite position ({x:g}, {y:g}, {z:g}); the field's bounds are "
                      "taken from the positions unless 'bounds' gives them")


def _entry_pulses(entry, block):
    """1 for a time given as one number; else the length of the entry, a sequence of numbers."""
    if isinstance(entry, Real):
        return 1
    try:
        if isinstance(entry, (str, bytes)):
            raise TypeError
        count = len(entry)
    except TypeError:
        raise TypeError(f"'times' entry {block} must be a number or a sequence of one number per pulse, "
                        f"not {type(entry).__name__}") from None
    for pulse in range(count):
        if not isinstance(entry[pulse], Real):
            raise TypeError(f"'times' entry {block} pulse {pulse} must be a number, not {type(entry[pulse]).__name__}")
    if count not in PULSE_COUNTS[1:]:
        raise ValueError(f"'times' entry {block} holds {_plural(count, 'pulse')}: a block has one time, or one "
                         f"per pulse of {' or '.join(map(str, PULSE_COUNTS[1:]))}")
    return count


def pulses_per_block(times):
    """The pulses per block that "times" gives: 1 when every entry is one number, else the
    length of every entry, each a sequence of one number per pulse (2 or 4)."""
    if isinstance(times, np.ndarray) and times.dtype.kind in "iuf" and times.ndim in (1, 2):
        pulses = 1 if times.ndim == 1 else times.shape[1]
        if times.ndim == 2:
            _entry_pulses(times[0], 0)
        return pulses
    pulses = None
    for block, entry in enumerate(times):
        count = _entry_pulses(entry, block)
        if pulses is None:
            pulses = count
        elif count != pulses:
            raise ValueError(f"'times' entry {block} holds {_plural(count, 'pulse')}, entry 0 holds {pulses}")
    return pulses


def _check_scalars(scalars, scalar_scales, blocks, pulses):
    if not isinstance(scalars, Mapping):
        raise TypeError(f"'scalars' must be a dict of scalar name to values, got {type(scalars).__name__}")
    for name in scalars:
        if name not in scalar_scales:
            raise ValueError(f"scalar {name!r} of 'scalars' is not named in 'scalar_scales'")
    for name in scalar_scales:
        if name not in scalars:
            continue
        values = scalars[name]
        if len(values) != blocks:
            raise ValueError(f"scalar {name!r} has {len(values)} entries in 'scalars' for {blocks} blocks")
        if pulses == 1:
            continue
        for block, entry in enumerate(values):
            if len(entry) != pulses:
                raise ValueError(f"scalar {name!r} has {len(entry)} entries in 'scalars' entry {block} for its "
                                 f"{pulses} pulses")


def validate_custom_particle_field(field):
    """Raises ValueError or TypeError for a dict that cannot describe a particle field, or
    whose parts would not all be stored; returns the pulses per block."""
    if not isinstance(field, Mapping):
        raise TypeError(f"a custom particle field must be a dict, got {type(field).__name__}")
    if "times" not in field:
        raise ValueError("a custom particle field needs 'times'")
    times = field["times"]
    if len(times) == 0:
        raise ValueError("a custom particle field needs at least one time")
    pulses = pulses_per_block(times)
    if "tracks" not in field and "particles" not in field:
        raise ValueError("a custom particle field needs 'tracks' or 'particles'")
    scalar_scales = field.get("scalar_scales", {})
    if not isinstance(scalar_scales, Mapping):
        raise TypeError("'scalar_scales' must be a dict of scalar name to scale")
    for name in scalar_scales:
        if not isinstance(name, str):
            raise TypeError(f"scalar names must be str, got {type(name).__name__}")
    if "tracks" in field:
        return pulses
    particles = field["particles"]
    if len(particles) != len(times):
        raise ValueError(f"'particles' has {len(particles)} entries for {len(times)} times")
    if pulses != 1:
        for block, entry in enumerate(particles):
            if len(entry) != pulses:
                raise ValueError(f"'particles' entry {block} holds {_plural(len(entry), 'snapshot')} for the "
                                 f"{pulses} pulses of its block")
    if "scalars" in field:
        _check_scalars(field["scalars"], scalar_scales, len(times), pulses)
    return pulses
