"""write_particles stores a custom dict as it is given or refuses it, whatever form its arrays take."""

import threading
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

from brindle import __version__
from brindle.io.particles import read_particles, write_particles
from brindle.types.particles import Track, particle_t, particle_with_track_t, scalar_with_track_t
from brindle.types.scale import Scale
from memory_use import peak_added

NAN, INF = float("nan"), float("inf")


def tree(folder):
    """Every entry below the folder with the bytes of each file."""
    return {str(p.relative_to(folder)): p.read_bytes() if p.is_file() else None for p in folder.rglob("*")}


def rows(*counts):
    """Snapshots of the given particle counts, as lists of tuples."""
    return [[(i, 1, 2, 3) for i in range(n)] for n in counts]


def records(*counts):
    """Snapshots of the given particle counts, as particle_t arrays."""
    return [np.array(snapshot, particle_t) for snapshot in rows(*counts)]


S = {"s": Scale()}
TWO = [[0.0, 0.5], [1.0, 1.5]]
FOUR = [[b, b + 0.1, b + 0.2, b + 0.3] for b in range(2)]
COMPLEX = "given as an array of complex numbers ({}): a particle-field set stores real numbers, and the imaginary " \
          "parts would be lost"


def start_refusal(track, start, pulses, numbers):
    if pulses == 4:
        return (f"track {track} starts at {start!r}; in a four-pulse field a track starts at a pair (block, pulse) of "
                f"whole numbers: a block {numbers} and a pulse from 0 to 3")
    return (f"track {track} starts at {start!r}; in a field of {pulses} pulse{'s' if pulses > 1 else ''} per block a "
            f"track starts at a block number: a whole number {numbers}")

REFUSED = [
    # Scalar values that do not match the particles.
    pytest.param({"times": [0.0, 1.0], "particles": rows(2, 1), "scalar_scales": S,
                  "scalars": {"s": [[1, 2, 3], [1]]}}, ValueError,
                 "scalar 's' has 3 values for 2 particles of block 0", id="more values"),
    pytest.param({"times": [0.0, 1.0], "particles": rows(2, 2), "scalar_scales": S, "scalars": {"s": [[1, 2], [1]]}},
                 ValueError, "scalar 's' has 1 value for 2 particles of block 1", id="fewer values"),
    pytest.param({"times": [0.0], "particles": records(2), "scalar_scales": S, "scalars": {"s": [np.zeros(3)]}},
                 ValueError, "scalar 's' has 3 values for 2 particles of block 0", id="more values in an array"),
    pytest.param({"times": TWO, "particles": [rows(1, 1), rows(0, 2)], "scalar_scales": S,
                  "scalars": {"s": [[[1], [1]], [[], [1, 2, 3]]]}}, ValueError,
                 "scalar 's' has 3 values for 2 particles of block 1 pulse 1", id="more values of a pulse"),
    pytest.param({"times": [0.0, 1.0], "tracks": [Track(0, records(2)[0], {"s": np.zeros(3)})], "scalar_scales": S},
                 ValueError, "scalar 's' has 3 values for 2 particles of track 0", id="more values of a track"),
    pytest.param({"times": [0.0, 1.0, 2.0], "tracks": [Track(1, [], {}), Track(0, rows(2)[0], {"s": [1.0]})],
                  "scalar_scales": S}, ValueError, "scalar 's' has 1 value for 2 particles of track 1",
                 id="fewer values of a track"),
    # Scalars without a scale, scales without scalars.
    pytest.param({"times": [0.0], "particles": rows(1), "scalar_scales": S, "scalars": {"s": [[1]], "t": [[2]]}},
                 ValueError, "scalar 't' of 'scalars' is not named in 'scalar_scales'", id="scalar without scale"),
    pytest.param({"times": [0.0], "particles": rows(1), "scalars": {"s": [[1]]}}, ValueError,
                 "scalar 's' of 'scalars' is not named in 'scalar_scales'", id="scalars without scalar_scales"),
    pytest.param({"times": [0.0], "tracks": [Track(0, rows(1)[0], {"s": [1]})]}, ValueError,
                 "scalar 's' of track 0 is not named in 'scalar_scales'", id="track scalar without scale"),
    pytest.param({"times": [0.0, 1.0], "particles": rows(0, 2), "scalar_scales": S}, ValueError,
                 "scalar 's' has no values for 2 particles of block 1", id="scale without scalars"),
    pytest.param({"times": [0.0], "particles": records(1), "scalar_scales": S, "scalars": {}}, ValueError,
                 "scalar 's' has no values for 1 particle of block 0", id="scale without values for an array"),
    pytest.param({"times": [0.0], "tracks": [Track(0, records(1)[0], {})], "scalar_scales": S}, ValueError,
                 "scalar 's' has no values for 1 particle of track 0", id="scale without values of a track"),
    # Blocks of other pulse counts.
    pytest.param({"times": [[0, 1], [2, 3, 4, 5]], "particles": [rows(0, 0), rows(0, 0, 0, 0)]}, ValueError,
                 "'times' entry 1 holds 4 pulses, entry 0 holds 2", id="pulses differ"),
    pytest.param({"times": [0.0, [1.0, 2.0]], "particles": rows(0, 0)}, ValueError,
                 "'times' entry 1 holds 2 pulses, entry 0 holds 1", id="a number, then pulses"),
    pytest.param({"times": TWO, "particles": [rows(0, 0), rows(0, 0, 1)]}, ValueError,
                 "'particles' entry 1 holds 3 snapshots for the 2 pulses of its block", id="more snapshots"),
    pytest.param({"times": TWO, "particles": [rows(0), rows(0, 0)]}, ValueError,
                 "'particles' entry 0 holds 1 snapshot for the 2 pulses of its block", id="fewer snapshots"),
    pytest.param({"times": TWO, "particles": [rows(0, 0), rows(0, 0)], "scalar_scales": S,
                  "scalars": {"s": [[[], []], [[], [], [1]]]}}, ValueError,
                 "scalar 's' has 3 entries in 'scalars' entry 1 for its 2 pulses", id="more pulses of values"),
    pytest.param({"times": [0.0, 1.0], "particles": rows(0, 0), "scalar_scales": S, "scalars": {"s": [[], [], [1]]}},
                 ValueError, "scalar 's' has 3 entries in 'scalars' for 2 blocks", id="more blocks of values"),
    pytest.param({"times": [[0, 1, 2]], "particles": [rows(0, 0, 0)]}, ValueError,
                 "'times' entry 0 holds 3 pulses: a block has one time, or one per pulse of 2 or 4", id="3 pulses"),
    pytest.param({"times": [[0, 1, 2]] * 2, "tracks": []}, ValueError,
                 "'times' entry 0 holds 3 pulses: a block has one time, or one per pulse of 2 or 4",
                 id="3 pulses with tracks"),
    pytest.param({"times": np.zeros((2, 8)), "particles": [rows(*[0] * 8)] * 2}, ValueError,
                 "'times' entry 0 holds 8 pulses: a block has one time, or one per pulse of 2 or 4",
                 id="8 pulses in an array"),
    # Times that are neither numbers nor sequences of them.
    pytest.param({"times": [0.0, "1"], "particles": rows(0, 0)}, TypeError,
                 "'times' entry 1 must be a number or a sequence of one number per pulse, not str", id="text"),
    pytest.param({"times": [0.0, None], "particles": rows(0, 0)}, TypeError,
                 "'times' entry 1 must be a number or a sequence of one number per pulse, not NoneType", id="None"),
    pytest.param({"times": [1j], "particles": rows(0)}, TypeError,
                 "'times' entry 0 must be a number or a sequence of one number per pulse, not complex", id="complex"),
    pytest.param({"times": [[0.0, "x"]], "particles": [rows(0, 0)]}, TypeError,
                 "'times' entry 0 pulse 1 must be a number, not str", id="text pulse"),
    # Non-finite positions without bounds, on either road.
    pytest.param({"times": [0.0, 1.0], "particles": [[(0, 0, 0, 1)], [(1, 0, 0, 1), (1, NAN, 0, 1)]]}, ValueError,
                 "particle 1 of block 1 has the non-finite position (1, nan, 0); the field's bounds are taken "
                 "from the positions unless 'bounds' gives them", id="NaN"),
    pytest.param({"times": TWO, "particles": [[records(1)[0], np.array([[0, 0, 0, 1], [2, 3, INF, 1]])],
                                              rows(0, 0)]}, ValueError,
                 "particle 1 of block 0 pulse 1 has the non-finite position (2, 3, inf); the field's bounds are "
                 "taken from the positions unless 'bounds' gives them", id="infinity in an array"),
    pytest.param({"times": [[b, b + 0.1, b + 0.2, b + 0.3] for b in range(3)],
                  "tracks": [Track((1, 3), np.array([(0, 0, 0, 1), (-INF, 0, 0, 1)], particle_t), {})]}, ValueError,
                 "particle 1 of track 0 (in block 2 pulse 0) has the non-finite position (-inf, 0, 0); the field's "
                 "bounds are taken from the positions unless 'bounds' gives them", id="infinity in a track"),
    pytest.param({"times": [0.0, 1.0, 2.0], "tracks": [Track(0, [], {}), Track(1, [(0, 0, 0, 1), (0, 0, NAN, 1)], {})]},
                 ValueError, "particle 1 of track 1 (in block 2) has the non-finite position (0, 0, nan); the "
                 "field's bounds are taken from the positions unless 'bounds' gives them", id="NaN in a track"),
    pytest.param({"times": [0.0], "particles": [[(1e39, 0, 0, 1)]]}, ValueError,
                 "particle 0 of block 0 has the non-finite position (inf, 0, 0); the field's bounds are taken "
                 "from the positions unless 'bounds' gives them", id="beyond 32 bits"),
    # Attributes of kinds that a set does not hold.
    *(pytest.param({"times": [0.0], "particles": rows(1), "attributes": {"Lens": "50mm", "a": value}}, TypeError,
                   f"attribute 'a' of type {type(value).__name__} can't be stored: attributes of particle fields are "
                   "texts (str) or numpy arrays of shape (1, N) of float32, int32, uint16 or float64",
                   id=f"{type(value).__name__} attribute")
      for value in (5, 2.5, np.float32(1), b"x", None, [1, 2])),
    pytest.param({"times": [0.0], "particles": rows(1), "attributes": {"a": np.zeros((1, 2), np.int64)}}, ValueError,
                 "attribute 'a' is an array of element type int64: array attributes of particle fields are of "
                 "float32, int32, uint16 or float64", id="int64 attribute"),
    # A text that the set's attribute file would give back cut at its first NUL.
    pytest.param({"times": [0.0], "particles": rows(1), "attributes": {"Lens": "50mm", "Note": "a\0b"}}, ValueError,
                 "attribute 'Note' is the text 'a\\x00b', which holds a NUL: the attribute file of a particle-field "
                 "set gives a text back only up to its first NUL", id="NUL in a text attribute"),
    # Attribute names that the attribute file does not hold.
    pytest.param({"times": [0.0], "particles": rows(1), "attributes": {"Lens": "50mm", "": "x"}}, ValueError,
                 "attribute '' has an empty name, which the attribute file of a particle-field set does not hold",
                 id="empty attribute name"),
    pytest.param({"times": [0.0], "particles": rows(1), "attributes": {"Lens": "50mm", 7: "x"}}, TypeError,
                 "attribute names are str, got int 7", id="attribute name of another type"),
    # Names that a read sets anew or converts, with values other than it gives, and names that it
    # never gives: the provenance of a loaded field and the older acquisition time.
    *(pytest.param({"times": [0.0], "particles": rows(1), "attributes": {"Lens": "50mm", name: value}}, ValueError,
                   f"attribute {name!r} would not come back as {value!r}: a read of the set gives {back} for it; "
                   "give it that or delete it to store the rest", id=f"a caller's {name}")
      for name, value, back in [("LoadSetIndex", "9", "'1'"), ("LoadSetType", "x", "'ParticleField'"),
                                ("_brindleVersion", "mine", repr(__version__)),
                                ("Acq.Time", "0.25", "array([[0.25]])")]),
    *(pytest.param({"times": [0.0], "particles": rows(1), "attributes": {"Lens": "50mm", name: "0.5"}}, ValueError,
                   f"attribute {name!r} would not come back: a read of a particle-field set gives none of that name, "
                   "as the set keeps no such attribute or the read makes another of it; delete it to store the rest",
                   id=f"a caller's {name}")
      for name in ("SourceSet", "AcqTime")),
    # Complex numbers, whose imaginary parts a conversion to float would drop.
    pytest.param({"times": [0.0], "particles": rows(1), "attributes": {"Cal": np.ones((1, 2), np.complex64)}},
                 TypeError, "attribute 'Cal' " + COMPLEX.format("complex64"), id="complex attribute"),
    pytest.param({"times": TWO, "particles": [[records(1)[0], np.ones((2, 4)) + 1j], rows(0, 0)]}, TypeError,
                 "the particles of block 0 pulse 1 " + COMPLEX.format("complex128"), id="complex particles"),
    pytest.param({"times": [0.0], "particles": [np.zeros(1, [("x", "c8"), ("y", "f4"), ("z", "f4"), ("i", "f4")])]},
                 TypeError, "the particles of block 0 " + COMPLEX.format(
                     "[('x', '<c8'), ('y', '<f4'), ('z', '<f4'), ('i', '<f4')]"), id="complex records"),
    pytest.param({"times": [0.0], "particles": [list(np.ones((2, 4), np.complex64))]}, TypeError,
                 "particle 0 of block 0 is array([1.+0.j...ype=complex64), not a row of 4 numbers x, y, z, intensity: "
                 "must be real number, not complex64", id="complex rows"),
    pytest.param({"times": [0.0, 1.0], "particles": rows(0, 2), "scalar_scales": S,
                  "scalars": {"s": [[], np.array([1, 2j])]}}, TypeError,
                 "scalar 's' of block 1 " + COMPLEX.format("complex128"), id="complex scalars"),
    pytest.param({"times": [0.0, 1.0], "tracks": [Track(0, records(2)[0], {}), Track(1, np.ones((1, 4), complex), {})]},
                 TypeError, "the particles of track 1 " + COMPLEX.format("complex128"), id="complex track"),
    pytest.param({"times": [0.0, 1.0], "tracks": [Track(0, records(2)[0], {"s": np.array([1, 1j])})],
                  "scalar_scales": S}, TypeError, "scalar 's' of track 0 " + COMPLEX.format("complex128"),
                 id="complex track scalars"),
    pytest.param({"times": [0.0, 1.0], "tracks": [Track(0, rows(2)[0], {"s": [1.0, np.complex128(1j)]})],
                  "scalar_scales": S}, TypeError,
                 "scalar 's' has 1j for particle 1 of track 0, not a number: must be real number, not complex128",
                 id="complex value of a track"),
    # Track starts that are no block of the field, and tracks that run past its last snapshot.
    *(pytest.param({"times": [0.0, 1.0, 2.0], "tracks": [Track(0, rows(1)[0], {}), Track(start, rows(1)[0], {})]},
                   ValueError, start_refusal(1, start, 1, "from 0 to 2"), id=f"start {start!r}")
      for start in (0.7, 1.5, -1, 3, "1", None)),
    pytest.param({"times": TWO, "tracks": [Track(-1, [], {})]}, ValueError, start_refusal(0, -1, 2, "from 0 to 1"),
                 id="negative double-pulse start"),
    pytest.param({"times": [0.0], "tracks": [Track(1, [], {})]}, ValueError,
                 start_refusal(0, 1, 1, "0 (the field has one block)"), id="start past the only block"),
    *(pytest.param({"times": FOUR, "tracks": [Track(start, rows(1)[0], {})]}, ValueError,
                   start_refusal(0, start, 4, "from 0 to 1"), id=f"four-pulse start {start}")
      for start in ((0.5, 1), (2, 0), (-1, 3))),
    pytest.param({"times": FOUR, "tracks": [Track((1, -1), rows(1)[0], {})]}, ValueError,
                 "track 0 starts at pulse -1 of block 1; a block has 4 pulses, 0 to 3", id="negative pulse"),
    pytest.param({"times": [0.0, 1.0, 2.0], "tracks": [Track(1, records(3)[0], {})]}, ValueError,
                 "track 0 from block 1 holds 3 particles: it runs past the field's last snapshot, block 2",
                 id="array run past the end"),
    pytest.param({"times": FOUR, "tracks": [Track((1, 2), rows(1)[0], {}), Track((1, 2), rows(3)[0], {})]},
                 ValueError, "track 1 from block 1 pulse 2 holds 3 particles: it runs past the field's last snapshot, "
                 "block 1 pulse 3", id="four-pulse run past the end"),
    pytest.param({"times": [0.0, 1.0, 2.0], "tracks": [Track(1, (row for row in rows(4)[0]), {})]}, ValueError,
                 "track 0 from block 1 holds more than 2 particles: it runs past the field's last snapshot, block 2",
                 id="generator run past the end"),
]


@pytest.mark.parametrize("custom, kind, message", REFUSED)
def test_what_would_not_be_stored_as_given_is_refused_and_the_set_kept(tmp_path, custom, kind, message):
    folder = tmp_path / "sets"
    folder.mkdir()
    path = str(folder / "p")
    write_particles({"times": [0.0], "particles": [[(1, 2, 3, 4)]]}, path)
    before = tree(folder)
    with pytest.raises(kind) as caught:
        write_particles(custom, path)
    assert type(caught.value) is kind and str(caught.value) == message
    assert tree(folder) == before


@pytest.fixture
def path_of(tmp_path):
    return lambda name: str(tmp_path / name)


class Unsized:
    """Rows that can be iterated, again and again, but not counted beforehand."""

    def __init__(self, rows):
        self.rows = rows

    def __iter__(self):
        return iter(self.rows)


def given_rows(particles):
    return [tuple(float(v) for v in row) for row in particles]


@pytest.mark.parametrize("times, tracks, starts", [
    pytest.param([0.0, 1.0, 2.0], [Track(1.0, rows(2)[0], {}), Track(np.int64(0), records(3)[0], {}),
                                   Track(np.array(2), [], {}), Track(np.float32(2), [(5, 6, 7, 8)], {})],
                 [1, 0, 2, 2], id="whole numbers of any type"),
    pytest.param(TWO, [Track(True, rows(2)[0], {})], [1], id="bool"),
    pytest.param(FOUR, [Track((np.int32(0), 3.0), rows(5)[0], {}), Track([1, 3], Unsized(rows(1)[0]), {})],
                 [(0, 3), (1, 3)], id="four-pulse pairs to the last snapshot"),
])
def test_tracks_that_start_at_a_block_and_end_within_the_field_come_back(path_of, times, tracks, starts):
    path = path_of("t")
    kept = [given_rows(track.particles) for track in tracks]
    write_particles({"times": times, "tracks": tracks}, path)
    read = read_particles(path).tracks()
    assert [track.start for track in read] == starts
    assert [given_rows(track.particles) for track in read] == kept


def test_texts_without_a_nul_come_back_whole(path_of):
    path = path_of("a")
    texts = {"Note": "a\x01b\x7f\n\t", "Lens": "é€ 𝄞", "N\0ame": "x", "Empty": ""}
    write_particles({"times": [0.0], "particles": rows(1), "attributes": texts}, path)
    attributes = read_particles(path).attributes
    assert {name: attributes.get(name) for name in texts} == texts


def test_names_that_a_read_sets_anew_come_back_with_the_values_it_gives_and_are_refused_otherwise(tmp_path):
    folder = tmp_path / "sets"
    folder.mkdir()
    path = str(folder / "Run_speed=5")
    write_particles({"times": [0.0], "particles": rows(1)}, path)
    before = tree(folder)
    for name, value, back in [("LoadSet", "mine", repr(path)), ("ExpPathValue_speed", "7", "'5'")]:
        with pytest.raises(ValueError) as caught:
            write_particles({"times": [0.0], "particles": rows(1), "attributes": {name: value}}, path)
        assert str(caught.value) == (f"attribute {name!r} would not come back as {value!r}: a read of the set gives "
                                     f"{back} for it; give it that or delete it to store the rest")
        assert tree(folder) == before
    given = {"LoadSet": path, "LoadSetIndex": "1", "LoadSetType": "ParticleField", "_brindleVersion": __version__,
             "ExpPathValue_speed": "5", "ExpPathValue_other": "3", "AcqTime": "", "Acq.Time": np.array([[0.25]])}
    write_particles({"times": [0.0], "particles": rows(1), "attributes": given}, path)
    field = read_particles(path)
    assert {name: field.attributes[name] for name in given if name != "Acq.Time"} == {
        name: value for name, value in given.items() if name != "Acq.Time"}
    np.testing.assert_array_equal(field.attributes["Acq.Time"], given["Acq.Time"])
    # A field that a read gave is stored again as it is, and the read of the copy sets those names anew.
    copy = str(folder / "copy")
    write_particles(field, copy)
    again = read_particles(copy).attributes
    assert (again["LoadSet"], again["ExpPathValue_speed"], again["ExpPathValue_other"]) == (copy, "5", "3")


@pytest.mark.parametrize("times", [
    pytest.param([0, 1, 2], id="ints"),
    pytest.param(np.array([0, 0.1, 2.5], np.float32), id="float32 array"),
    pytest.param([np.int64(0), np.float32(0.1), np.uint8(2), np.float16(2.5), np.longdouble(3)], id="numpy scalars"),
    pytest.param([0, 1.5], id="int, then float"),
])
def test_times_of_any_real_type_are_one_time_per_block(path_of, times):
    path = path_of("t")
    write_particles({"times": times, "particles": rows(*[1] * len(times))}, path)
    field = read_particles(path)
    assert len(field) == len(times) and [len(block) for block in field] == [1] * len(times)
    # Times are kept to the picosecond.
    np.testing.assert_allclose(field.times(), [float(t) for t in times], rtol=0, atol=1e-12)


class NotRowByRow(np.ndarray):
    """An array whose rows or values cannot be taken one at a time: only a conversion of the
    whole array reads it."""

    def __iter__(self):
        raise AssertionError("taken one at a time")

    def __getitem__(self, index):
        raise AssertionError("taken one at a time")


def plain(rng, count, dtype, layout):
    """count particles as a 2-D array of 4 columns, or as particle_t records, in the layout."""
    values = rng.normal(0, 40, (2 * count, 4))
    if dtype == "int64 beyond 2**53":
        # A 64-bit float rounds this to 2**60 + 2**36, which a 32-bit float rounds to 2**60;
        # rounded once, the value would become 2**60 + 2**37.
        values = values.astype(np.int64)
        values[:, 0] = 2**60 + 2**36 + 1
    else:
        values = (np.abs(values) if np.dtype(dtype).kind in "iu" else values).astype(dtype)
    if layout == "strided":
        return values[::2]
    if layout == "strided records":
        return np.ascontiguousarray(values, np.float32).view(particle_t).reshape(-1)[::2]
    values = values[:count]
    if layout == "Fortran":
        return np.asfortranarray(values)
    if layout == "transposed":
        return np.ascontiguousarray(values.T).T
    if layout.endswith("records"):
        values = np.ascontiguousarray(values, np.float32).view(particle_t).reshape(-1)
    if layout.startswith("read-only"):
        values.flags.writeable = False
    return values


PARTICLE_FORMS = [
    ("float64", "C"), ("float32", "strided"), ("float64", "Fortran"), ("float64", "transposed"), ("int32", "C"),
    ("int64 beyond 2**53", "C"), ("uint16", "strided"), ("float32", "records"), ("float32", "strided records"),
    ("float64", "read-only"), ("float32", "read-only records"),
]
VALUE_FORMS = ["float64", "float32", "int64", "uint8", "float16", "longdouble"]


def given(forms, road, blocks, as_arrays, extra):
    """A custom dict of the particle and value arrays of forms, per snapshot or per track: the
    arrays themselves (as arrays that refuse to be read row by row), or lists of their rows and
    values."""
    def wrap(array):
        return array.view(NotRowByRow) if as_arrays else list(array)
    names = [f"v{k}" for k in range(len(forms[0][1]))]
    custom = {"times": [float(b) for b in range(blocks)] if road != "2 pulses" else [[b, b + 0.5] for b in range(blocks)],
              "scalar_scales": {name: Scale() for name in names}, **extra}
    if road == "tracks":
        custom["tracks"] = [Track(t % blocks, wrap(particles), dict(zip(names, map(wrap, values))))
                            for t, (particles, values) in enumerate(forms)]
    elif road == "2 pulses":
        custom["particles"] = [[wrap(forms[2 * b][0]), wrap(forms[2 * b + 1][0])] for b in range(blocks)]
        custom["scalars"] = {name: [[wrap(forms[2 * b][1][k]), wrap(forms[2 * b + 1][1][k])] for b in range(blocks)]
                             for k, name in enumerate(names)}
    else:
        custom["particles"] = [wrap(particles) for particles, _ in forms]
        custom["scalars"] = {name: [wrap(values[k]) for _, values in forms] for k, name in enumerate(names)}
    return custom


# Every form finite on every road; the forms of floating-point numbers also with a NaN and no
# bounds (refused alike) and with an infinity within given bounds (stored alike).
ROADS = [pytest.param(dtype, layout, road, finite, id=f"{dtype} {layout}-{road}-{finite}")
         for dtype, layout in PARTICLE_FORMS for road in ("1 pulse", "2 pulses", "tracks")
         for finite in ("finite", "NaN without bounds", "infinity with bounds")
         if finite == "finite" or dtype.startswith("float")]


@pytest.mark.parametrize("dtype, layout, road, finite", ROADS)
def test_plain_arrays_store_what_their_rows_store(tmp_path, dtype, layout, road, finite):
    rng = np.random.default_rng(7)
    counts = [5, 0, 3, 8]
    forms = []
    for n in counts:
        particles = plain(rng, n, dtype, layout)
        values = [(rng.normal(0, 300, n) if np.dtype(v).kind == "f" else rng.integers(0, 200, n)).astype(v)
                  for v in VALUE_FORMS]
        for column in values:
            column.flags.writeable = not layout.startswith("read-only")
        forms.append((particles, values))
    extra = {}
    if finite != "finite":
        particles = forms[2][0].copy()
        if particles.dtype == particle_t:
            particles["y"][1] = NAN if finite.startswith("NaN") else INF
        else:
            particles[1, 1] = NAN if finite.startswith("NaN") else INF
        forms[2] = (particles, forms[2][1])
        if finite.endswith("with bounds"):
            extra["bounds"] = ((-500, -500, -500), (500, 500, 500))
    blocks = {"1 pulse": 4, "2 pulses": 2, "tracks": 12}[road]
    outcomes = []
    for as_arrays in (True, False):
        path = tmp_path / ("arrays" if as_arrays else "rows")
        try:
            write_particles(given(forms, road, blocks, as_arrays, extra), str(path))
        except ValueError as error:
            outcomes.append(str(error))
        else:
            outcomes.append(tree(path))
    if finite == "NaN without bounds":
        assert isinstance(outcomes[0], str) and "non-finite position" in outcomes[0]
    else:
        assert isinstance(outcomes[0], dict)
    assert outcomes[0] == outcomes[1]


def test_a_field_object_serves_threads_one_at_a_time(tmp_path):
    # Blocks and tracks of one field read by several threads at once, its snapshots loaded on
    # demand and let go again, give what one thread reads.
    import brindle_probe
    rng = np.random.default_rng(4)
    tracks = []
    for _ in range(30):
        n = int(rng.integers(1, 10))
        tracks.append(Track(int(rng.integers(0, 20)), np.array([tuple(r) for r in rng.random((n, 4))], particle_t),
                            {"s": rng.random(n).astype(np.float32)}))
    path = str(tmp_path / "p")
    write_particles({"times": [float(b) for b in range(30)], "tracks": tracks, "scalar_scales": S}, path)
    former = brindle_probe.particle_memory(True, 0)
    brindle_probe.particle_memory(True, 1)
    try:
        field = read_particles(path)

        def everything():
            return [field[b] for b in range(len(field))], field.tracks(), field.times().tolist()

        alone = everything()
        start = threading.Barrier(8)

        def together():
            start.wait()
            return [everything() for _ in range(5)]

        with ThreadPoolExecutor(8) as pool:
            results = [r for future in [pool.submit(together) for _ in range(8)] for r in future.result()]
    finally:
        brindle_probe.particle_memory(*former)
    assert alone[1] == tracks
    for blocks, read_tracks, times in results:
        assert read_tracks == alone[1] and times == alone[2]
        assert all(a == b for a, b in zip(blocks, alone[0]))


# What the files hold of a snapshot's particles: the records of the snapshot data file and the
# values of a scalar, found through the snapshot position records.
POSITION = np.dtype([("stored", "u1"), ("file", "<u4"), ("snapshot", "<u8"), ("scalar", "<u8"), ("shape", "<u8"),
                     ("count", "<u4"), ("seconds", "<i8"), ("picoseconds", "<u8")])
RECORD = np.dtype([("track", "<u8"), ("particle", "<f4", 4), ("previous", "<u4"), ("next", "<u4")])
INFO_BYTES = 24


def stored_snapshots(path, scalar=0):
    """(records, values) of every snapshot of the set, as its files hold them."""
    positions = np.frombuffer((path / "snapshotpositions.bin").read_bytes(), POSITION)
    data = (path / "snapshots.bin").read_bytes()
    values = (path / f"scalars_{scalar}.bin").read_bytes()
    return [(np.frombuffer(data, RECORD, int(p["count"]), int(p["snapshot"]) + INFO_BYTES),
             np.frombuffer(values, "<f4", int(p["count"]), int(p["scalar"]))) for p in positions]


def rows_of(count, seed):
    """count particles of distinct 32-bit floats, none of which a sentinel can pass for."""
    return (np.arange(count * 4, dtype=np.float32).reshape(count, 4) + 1000 * seed) / 7


SENTINEL = np.float32(-12345.5)


def with_gaps(rows, dtype):
    """The rows in an array of twice as many, every other one a sentinel row: a strided view."""
    wide = np.full(2 * len(rows), SENTINEL, dtype) if dtype.names else np.full((2 * len(rows), 4), SENTINEL, dtype)
    wide[::2] = rows if not dtype.names else [tuple(r) for r in rows]
    return wide[::2]


def records_of(rows, dtype):
    return np.array([tuple(r) for r in rows], dtype)


BIG_ENDIAN_RECORDS = np.dtype([("x", ">f4"), ("y", ">f4"), ("z", ">f4"), ("intensity", ">f4")])
# Fields that do not lie in the order of their names, with a sentinel between them.
SHUFFLED_RECORDS = np.dtype({"names": ["x", "y", "z", "intensity"], "formats": ["<f4"] * 4,
                             "offsets": [12, 0, 8, 16], "itemsize": 20})
# Particles of other field names, read in the order of the fields.
NAMED_RECORDS = np.dtype([("a", "<f4"), ("b", "<f4"), ("c", "<f4"), ("d", "<f4")])


def inside_wider_records(rows):
    """The particles as the field of records that also hold a track id."""
    wide = np.zeros(len(rows), particle_with_track_t)
    wide["track_id"] = 7
    wide["particle"] = records_of(rows, particle_t)
    return wide["particle"]


def shuffled(rows):
    records = np.zeros(len(rows), SHUFFLED_RECORDS)
    records.view(np.float32).reshape(len(rows), 5)[:] = SENTINEL
    for c, name in enumerate(SHUFFLED_RECORDS.names):
        records[name] = rows[:, c]
    return records


PARTICLE_LAYOUTS = {
    "particle_t": lambda rows: records_of(rows, particle_t),
    "strided particle_t": lambda rows: with_gaps(rows, particle_t),
    "reversed particle_t": lambda rows: records_of(rows[::-1], particle_t)[::-1],
    "particle_t inside wider records": inside_wider_records,
    "big-endian records": lambda rows: records_of(rows, BIG_ENDIAN_RECORDS),
    "fields out of order": shuffled,
    "fields of other names": lambda rows: records_of(rows, NAMED_RECORDS),
    "float32 rows": lambda rows: rows.copy(),
    "Fortran-ordered rows": np.asfortranarray,
    "transposed rows": lambda rows: np.ascontiguousarray(rows.T).T,
    "every other column": lambda rows: np.repeat(rows, 2, axis=1)[:, ::2],
    "strided rows": lambda rows: with_gaps(rows, np.dtype(np.float32)),
    "big-endian rows": lambda rows: rows.astype(">f4"),
    "float64 rows": lambda rows: rows.astype(np.float64),
    "strided float64 rows": lambda rows: with_gaps(rows, np.dtype(np.float64)),
    "float64 records": lambda rows: records_of(rows, [(name, "<f8") for name in "xyzi"]),
    "records of mixed types": lambda rows: records_of(rows, [("x", "<f8"), ("y", "<f4"), ("z", ">f8"), ("i", "<i4")]),
    "one row broadcast": lambda rows: np.broadcast_to(rows[0], rows.shape),
}
VALUE_LAYOUTS = {
    "float32": lambda values: values.copy(),
    "strided": lambda values: np.repeat(values, 3)[::3],
    "reversed": lambda values: values[::-1].copy()[::-1],
    "inside wider records": lambda values: records_of(np.stack([np.full_like(values, 7), values], 1),
                                                      scalar_with_track_t)["value"],
    "big-endian": lambda values: values.astype(">f4"),
    "float64": lambda values: values.astype(np.float64),
    "strided float64": lambda values: np.repeat(values.astype(np.float64), 2)[::2],
    "int16": lambda values: values.astype(np.int16),
}


def held(particles):
    """What numpy says the particles hold: rows x, y, z, intensity of 32-bit floats."""
    if particles.dtype.names:
        return np.stack([particles[name].astype("<f4") for name in particles.dtype.names], axis=1)
    return particles.astype("<f4")


# Each layout of particles with one of values, in turn.
LAYOUTS = [(layout, list(VALUE_LAYOUTS)[i % len(VALUE_LAYOUTS)]) for i, layout in enumerate(PARTICLE_LAYOUTS)]


@pytest.mark.parametrize("layout, values_layout", LAYOUTS, ids=[f"{p}, {v} values" for p, v in LAYOUTS])
def test_the_store_writes_of_the_callers_arrays_what_they_hold(tmp_path, layout, values_layout):
    # Two tracks, the second from the second snapshot on, and one snapshot of its own: the
    # records in each snapshot hold their rows in the order of the tracks, linked to the places of
    # their tracks' rows in the snapshots before and after.
    given = [PARTICLE_LAYOUTS[layout](rows_of(n, seed)) for n, seed in ((3, 1), (3, 2))]
    values = [VALUE_LAYOUTS[values_layout](rows_of(n, seed)[:, 0] + 0.5) for n, seed in ((3, 3), (3, 4))]
    write_particles({"times": [0.0, 1.0, 2.0, 3.0], "scalar_scales": S,
                     "tracks": [Track(0, given[0], {"s": values[0]}), Track(1, given[1], {"s": values[1]})]},
                    str(tmp_path / "tracks"))
    first, second = (held(g) for g in given)
    none = 2**32 - 1
    # Per snapshot: (track, row, place in the snapshot before, place in the snapshot after).
    expected = [[(0, first[0], none, 0)],
                [(0, first[1], 0, 0), (1, second[0], none, 1)],
                [(0, first[2], 0, none), (1, second[1], 1, 0)],
                [(1, second[2], 1, none)]]
    expected_values = [[values[0][0]], [values[0][1], values[1][0]], [values[0][2], values[1][1]], [values[1][2]]]
    for (records, stored), rows, wanted in zip(stored_snapshots(tmp_path / "tracks"), expected, expected_values):
        assert records["track"].tolist() == [track for track, _, _, _ in rows]
        assert records["particle"].tobytes() == np.array([row for _, row, _, _ in rows], "<f4").tobytes()
        assert records["previous"].tolist() == [previous for _, _, previous, _ in rows]
        assert records["next"].tolist() == [following for _, _, _, following in rows]
        assert stored.tobytes() == np.array(wanted, "<f4").tobytes()
    # The same arrays as snapshots of their own, on no track.
    write_particles({"times": [0.0, 1.0], "particles": given, "scalar_scales": S, "scalars": {"s": values}},
                    str(tmp_path / "snapshots"))
    for (records, stored), particles, column in zip(stored_snapshots(tmp_path / "snapshots"), given, values):
        assert records["particle"].tobytes() == held(particles).tobytes()
        assert set(records["track"].tolist()) == {2**64 - 1} and set(records["next"].tolist()) == {2**32 - 1}
        assert stored.tobytes() == column.astype("<f4").tobytes()


@pytest.mark.parametrize("road", ["tracks", "snapshots"])
def test_a_custom_field_is_stored_as_the_library_stores_its_particles_one_by_one(tmp_path, road):
    # Tracks that start, end and cross each other anywhere (an empty one among them), or snapshots
    # of their own, with two scalars: the store from the caller's arrays writes the data files that
    # the library writes of its own field, built particle by particle.
    import brindle_probe
    rng = np.random.default_rng(12)
    times = [0.5 * g for g in range(40)]
    names = {"a": Scale(), "b": Scale(2.0)}
    runs = []
    for r in range(300 if road == "tracks" else len(times)):
        first = int(rng.integers(0, len(times))) if road == "tracks" else r
        count = 0 if r == 17 else int(rng.integers(1, len(times) - first + 1)) if road == "tracks" else \
            int(rng.integers(0, 50))
        runs.append((first, rng.normal(0, 9, (count, 4)).astype(np.float32),
                     [rng.random(count).astype(np.float32) for _ in names]))
    custom = {"times": times, "scalar_scales": names}
    if road == "tracks":
        custom["tracks"] = [Track(first, rows, dict(zip(names, columns))) for first, rows, columns in runs]
    else:
        custom["particles"] = [rows for _, rows, _ in runs]
        custom["scalars"] = {name: [columns[k] for _, _, columns in runs] for k, name in enumerate(names)}
    write_particles(custom, str(tmp_path / "given"))
    brindle_probe.store_particles_one_by_one(str(tmp_path / "library"), times, runs, len(names), road == "tracks")
    for name in ("snapshots.bin", "scalars_0.bin", "scalars_1.bin", "shapes.bin", "snapshotpositions.bin",
                 "tracks.bin"):
        assert (tmp_path / "given" / name).read_bytes() == (tmp_path / "library" / name).read_bytes(), name


def test_a_store_of_tracks_adds_less_memory_than_the_bytes_of_their_arrays(tmp_path):
    # The particles go from the caller's arrays straight into the files: no field holds them all.
    particles = records_of(rows_of(400_000, 5), particle_t).reshape(4000, 100)
    values = np.arange(400_000, dtype=np.float32).reshape(4000, 100)
    tracks = [Track(0, particles[t], {"s": values[t]}) for t in range(len(particles))]
    custom = {"times": [float(g) for g in range(100)], "tracks": tracks, "scalar_scales": S}
    peak = peak_added(lambda: write_particles(custom, str(tmp_path / "p")))
    if peak is None:
        pytest.skip("the sanitizer's shadow memory grows with the bytes touched")
    assert peak <= 1.2 * (particles.nbytes + values.nbytes)
