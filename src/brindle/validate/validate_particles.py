"""Checks of the custom dicts that brindle.io.particles.write_particles stores as particle fields."""

import math
import reprlib
from collections.abc import Mapping
from numbers import Integral, Real

import numpy as np

# Pulses per block that a field holds and read_particles reads back as they were written.
PULSE_COUNTS = (1, 2, 4)

# Every key that write_particles reads of a custom dict.
KNOWN_KEYS = ("times", "particles", "tracks", "scalar_scales", "scalars", "bounds", "scales", "attributes")

ROW = "a row of 4 numbers x, y, z, intensity"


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


def particle_refusal(particle, name, error):
    """The refusal of a particle that did not unpack into 4 numbers (error says why): ValueError
    when it is no row of 4 values, TypeError when its values are no numbers."""
    try:
        count = len(particle)
    except TypeError:
        return ValueError(f"{name} is {reprlib.repr(particle)}, not {ROW}")
    if count != 4:
        return ValueError(f"{name} has {_plural(count, 'value')}, {reprlib.repr(particle)}; a particle is {ROW}")
    return TypeError(f"{name} is {reprlib.repr(particle)}, not {ROW}: {error}")


def _holds_complex(dtype):
    """Whether values of dtype, or of a field of its records, are complex numbers."""
    if dtype.names is not None:
        return any(_holds_complex(dtype.fields[name][0]) for name in dtype.names)
    return dtype.base.kind == "c"


def check_real_array(values, what):
    """Refuses an array of complex numbers, whose imaginary parts would be lost, naming what it is."""
    if isinstance(values, np.ndarray) and _holds_complex(values.dtype):
        raise TypeError(f"{what} given as an array of complex numbers ({values.dtype}): a particle-field set stores "
                        "real numbers, and the imaginary parts would be lost")


def check_particle_array(particles, owner):
    """Refuses particles given as an array whose rows are not x, y, z, intensity: a 2-D array
    of 4 columns or a 1-D array of records of 4 fields (particle_t) is one, of real numbers."""
    if not isinstance(particles, np.ndarray):
        return
    check_real_array(particles, f"the particles of {owner}")
    fields = particles.dtype.names
    if (particles.ndim == 2 and fields is None and particles.shape[1] == 4
            or particles.ndim == 1 and fields is not None and len(fields) == 4):
        return
    given = f"of shape {particles.shape}" if fields is None else f"of shape {particles.shape} and records {fields}"
    raise ValueError(f"the particles of {owner} are an array {given}; particles are rows x, y, z, intensity: an "
                     "array of shape (N, 4), an array of particle_t, or a list of rows of 4 numbers")


def _check_snapshot(particles, owner):
    check_particle_array(particles, owner)
    if not isinstance(particles, np.ndarray) and not hasattr(particles, "__iter__"):
        raise ValueError(f"the particles of {owner} are {reprlib.repr(particles)}, not a list of rows of 4 numbers "
                         "x, y, z, intensity")


def _one_value_per_particle(values):
    """Whether the values of a scalar can hold one value per particle: they have a length, and
    an array of them is 1-D."""
    return hasattr(values, "__len__") and not (isinstance(values, np.ndarray) and values.ndim != 1)


def _whole_number(value):
    """value as an int when it is a whole real number (a 0-d array holding one included), else None."""
    if isinstance(value, np.ndarray) and value.ndim == 0:
        value = value[()]
    if isinstance(value, Integral):
        return int(value)
    if isinstance(value, Real) and math.isfinite(value) and float(value).is_integer():
        return int(value)
    return None


def _snapshot_name(snapshot, pulses):
    return f"block {snapshot}" if pulses == 1 else f"block {snapshot // pulses} pulse {snapshot % pulses}"


def _track_start(start, index, pulses, blocks):
    """The (block, pulse) at which track number index starts: whole numbers within the field's
    blocks and pulses."""
    numbers = f"from 0 to {blocks - 1}" if blocks > 1 else "0 (the field has one block)"
    if pulses == 4:
        pair = None
        if not isinstance(start, (str, bytes)) and hasattr(start, "__len__") and len(start) == 2:
            pair = _whole_number(start[0]), _whole_number(start[1])
        if pair is None or None in pair or not 0 <= pair[0] < blocks:
            raise ValueError(f"track {index} starts at {reprlib.repr(start)}; in a four-pulse field a track starts "
                             f"at a pair (block, pulse) of whole numbers: a block {numbers} and a pulse from 0 to "
                             f"{pulses - 1}")
        if not 0 <= pair[1] < pulses:
            raise ValueError(f"track {index} starts at pulse {pair[1]} of block {pair[0]}; a block has "
                             f"{pulses} pulses, 0 to {pulses - 1}")
        return pair
    block = _whole_number(start)
    if block is None or not 0 <= block < blocks:
        raise ValueError(f"track {index} starts at {reprlib.repr(start)}; in a field of {_plural(pulses, 'pulse')} "
                         f"per block a track starts at a block number: a whole number {numbers}")
    return block, 0


def track_run_refusal(index, first, count, blocks, pulses, more=False):
    """The refusal of track number index, starting at snapshot first, whose count particles
    (more than count, with more) run past the field's last snapshot."""
    held = ("more than " if more else "") + _plural(count, "particle")
    return ValueError(f"track {index} from {_snapshot_name(first, pulses)} holds {held}: it runs past the field's "
                      f"last snapshot, {_snapshot_name(blocks * pulses - 1, pulses)}")


def track_parts(track, index, pulses, blocks):
    """((block, pulse), particles, scalars) of track number index of a field of blocks of
    pulses each, each checked for its form; a track whose particles can be counted is
    checked to end within the field."""
    try:
        start, particles, scalars = track.start, track.particles, track.scalars
    except AttributeError:
        raise AttributeError(f"track {index} is a {type(track).__name__}: tracks are Track objects "
                             "(brindle.types.particles) or have the attributes start, particles and scalars") from None
    block, pulse = _track_start(start, index, pulses, blocks)
    _check_snapshot(particles, f"track {index}")
    first = block * pulses + pulse
    if hasattr(particles, "__len__") and first + len(particles) > blocks * pulses:
        raise track_run_refusal(index, first, len(particles), blocks, pulses)
    if not isinstance(scalars, Mapping):
        raise TypeError(f"the scalars of track {index} must be a dict of scalar name to values, "
                        f"got {type(scalars).__name__}")
    for name, values in scalars.items():
        if not _one_value_per_particle(values):
            raise ValueError(f"scalar {name!r} of track {index} is {reprlib.repr(values)}, not one value per "
                             "particle of the track")
        check_real_array(values, f"scalar {name!r} of track {index}")
    return (block, pulse), particles, scalars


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


def _check_values(name, values, owner):
    if not _one_value_per_particle(values):
        raise ValueError(f"scalar {name!r} has {reprlib.repr(values)} in 'scalars' for {owner}; it holds one value "
                         f"per particle of {owner}")
    check_real_array(values, f"scalar {name!r} of {owner}")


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
        if not hasattr(values, "__len__"):
            raise ValueError(f"scalar {name!r} in 'scalars' is {reprlib.repr(values)}; it holds one entry per block")
        if len(values) != blocks:
            raise ValueError(f"scalar {name!r} has {len(values)} entries in 'scalars' for {blocks} blocks")
        for block, entry in enumerate(values):
            if pulses == 1:
                _check_values(name, entry, f"block {block}")
                continue
            if not hasattr(entry, "__len__"):
                raise ValueError(f"scalar {name!r} has {reprlib.repr(entry)} in 'scalars' entry {block}; it holds one "
                                 f"entry per pulse of block {block}")
            if len(entry) != pulses:
                raise ValueError(f"scalar {name!r} has {len(entry)} entries in 'scalars' entry {block} for its "
                                 f"{pulses} pulses")
            for pulse, values_of_pulse in enumerate(entry):
                _check_values(name, values_of_pulse, f"block {block} pulse {pulse}")


def _check_scale(what, scale):
    if not all(hasattr(scale, name) for name in ("factor", "offset", "unit", "description")):
        raise TypeError(f"{what} must be a Scale (brindle.types.scale), got {type(scale).__name__}")


def _check_bounds(bounds):
    form = "two corners ((x0, y0, z0), (x1, y1, z1))"
    try:
        corners = [tuple(corner) for corner in bounds]
    except TypeError:
        raise ValueError(f"'bounds' must be {form}, got {reprlib.repr(bounds)}") from None
    if len(corners) != 2 or any(len(corner) != 3 for corner in corners):
        raise ValueError(f"'bounds' must be {form}, got {reprlib.repr(bounds)}")
    for corner in corners:
        for value in corner:
            if not isinstance(value, Real):
                raise TypeError(f"'bounds' must be {form} of numbers, got {type(value).__name__} {value!r}")


def _check_attributes(attributes):
    """Refuses the attributes that a set would not give back: names that are no texts or
    empty, texts holding a NUL, arrays of complex numbers. The rest of what an attribute may
    be is checked where it is stored, the names that a read sets anew by read_back_refusal."""
    for name, value in attributes.items() if isinstance(attributes, Mapping) else ():
        if not isinstance(name, str):
            raise TypeError(f"attribute names are str, got {type(name).__name__} {reprlib.repr(name)}")
        if not name:
            raise ValueError("attribute '' has an empty name, which the attribute file of a particle-field set "
                             "does not hold")
        if isinstance(value, str) and "\0" in value:
            raise ValueError(f"attribute {name!r} is the text {reprlib.repr(value)}, which holds a NUL: the "
                             "attribute file of a particle-field set gives a text back only up to its first NUL")
        check_real_array(value, f"attribute {name!r}")


def _same_value(read, given):
    if isinstance(given, np.ndarray):
        return (isinstance(read, np.ndarray) and read.dtype == given.dtype and read.shape == given.shape
                and read.tobytes() == given.tobytes())
    return type(read) is type(given) and read == given


def read_back_refusal(attributes, back):
    """The refusal of the first of the field's attributes that a read of the stored set would
    not give back as given, or None: back holds what the read gives, as the set leaves some
    names out (the provenance of a field it was loaded from) and the read sets others anew
    ("LoadSet", "LoadSetIndex", "LoadSetType", the values of the set's path, and
    "_brindleVersion", which write_particles sets) or converts them ("AcqTime", a text
    "Acq.Time"). A caller's value that is the one the read gives comes back."""
    for name, value in attributes.items():
        if name not in back:
            return ValueError(f"attribute {name!r} would not come back: a read of a particle-field set gives none of "
                              "that name, as the set keeps no such attribute or the read makes another of it; delete "
                              "it to store the rest")
        if not _same_value(back[name], value):
            # A text that the read sets (a path, say) is shown whole, for the caller to give it.
            read = back[name]
            shown = repr(read) if isinstance(read, str) else reprlib.repr(read)
            return ValueError(f"attribute {name!r} would not come back as {reprlib.repr(value)}: a read of the set "
                              f"gives {shown} for it; give it that or delete it to store the rest")
    return None


def validate_custom_particle_field(field):
    """Raises ValueError or TypeError for a dict that cannot describe a particle field, or
    whose parts would not all be stored; returns the pulses per block. Particles given as
    rows are checked one by one where they are stored."""
    if not isinstance(field, Mapping):
        raise TypeError(f"a custom particle field must be a dict, got {type(field).__name__}")
    for key in field:
        if key not in KNOWN_KEYS:
            raise ValueError(f"a custom particle field has no key {key!r}; its keys are "
                             + ", ".join(repr(known) for known in KNOWN_KEYS))
    if "times" not in field:
        raise ValueError("a custom particle field needs 'times'")
    times = field["times"]
    if not hasattr(times, "__len__") or isinstance(times, (str, bytes)):
        raise TypeError(f"'times' must be a sequence of one entry per block, got {type(times).__name__}")
    if len(times) == 0:
        raise ValueError("a custom particle field needs at least one time")
    pulses = pulses_per_block(times)
    if "tracks" not in field and "particles" not in field:
        raise ValueError("a custom particle field needs 'tracks' or 'particles'")
    if "tracks" in field:
        for key in ("particles", "scalars"):
            if key in field:
                raise ValueError(f"a custom particle field with 'tracks' has no {key!r}: the tracks hold the "
                                 "particles and their scalars")
        if not hasattr(field["tracks"], "__iter__"):
            raise TypeError(f"'tracks' must be an iterable of Track objects, got {type(field['tracks']).__name__}")
    scalar_scales = field.get("scalar_scales", {})
    if not isinstance(scalar_scales, Mapping):
        raise TypeError("'scalar_scales' must be a dict of scalar name to scale")
    for name, scale in scalar_scales.items():
        if not isinstance(name, str):
            raise TypeError(f"scalar names must be str, got {type(name).__name__}")
        _check_scale(f"the scale of scalar {name!r} in 'scalar_scales'", scale)
    if "scales" in field:
        scales = field["scales"]
        if not all(hasattr(scales, axis) for axis in ("x", "y", "z", "i")):
            raise TypeError(f"'scales' must be a FrameScales (brindle.types.scale), got {type(scales).__name__}")
        for axis in ("x", "y", "z", "i"):
            _check_scale(f"'scales'.{axis}", getattr(scales, axis))
    if "bounds" in field:
        _check_bounds(field["bounds"])
    if "attributes" in field:
        _check_attributes(field["attributes"])
    if "tracks" in field:
        return pulses
    particles = field["particles"]
    if not hasattr(particles, "__len__") or isinstance(particles, (str, bytes)):
        raise TypeError(f"'particles' must be a sequence of one entry per block, got {type(particles).__name__}")
    if len(particles) != len(times):
        raise ValueError(f"'particles' has {len(particles)} entries for {len(times)} times")
    for block, entry in enumerate(particles):
        if pulses == 1:
            _check_snapshot(entry, f"block {block}")
            continue
        if not hasattr(entry, "__len__"):
            raise ValueError(f"'particles' entry {block} is {reprlib.repr(entry)}; it holds one list of particles per "
                             f"pulse of block {block}")
        if len(entry) != pulses:
            raise ValueError(f"'particles' entry {block} holds {_plural(len(entry), 'snapshot')} for the "
                             f"{pulses} pulses of its block")
        for pulse, snapshot in enumerate(entry):
            _check_snapshot(snapshot, f"block {block} pulse {pulse}")
    if "scalars" in field:
        _check_scalars(field["scalars"], scalar_scales, len(times), pulses)
    return pulses
