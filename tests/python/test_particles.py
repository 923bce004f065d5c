"""Particle-field sets read and written with brindle.io.particles."""

import contextlib
import os
import pickle
import struct

import numpy as np
import pytest

import brindle
import brindle_probe
from processes import run_python
from brindle.io.particles import (DoublePulseParticleField, FourPulseParticleField, TimeResolvedParticleField,
                                  _MultiPulseParticleFieldBase, _ParticleFieldBase, read_particles, write_particles)
from brindle.types.particles import (IPRPulse, IPRTimeStep, MultiPulse, PulseWithTracks, TimeStepWithTracks, Track,
                                     Type, particle_t)
from brindle.types.scale import FrameScales, Scale

NO_TRACK = 2**64 - 1


@pytest.fixture
def path(tmp_path):
    return str(tmp_path / "p")


def four_pulse_with_track(path, blocks=5, start=(3, 2), count=3):
    particles = np.array([(i, i + 1, i + 2, 10 + i) for i in range(count)], particle_t)
    track = Track(start, particles, {"d": np.arange(count, dtype=np.float32) + 0.5})
    write_particles({"times": [[b, b + 0.1, b + 0.2, b + 0.3] for b in range(blocks)], "tracks": [track],
                     "scalar_scales": {"d": Scale(2.0, 1.0, "mm", "diameter")}}, path)
    return read_particles(path)


def test_a_time_resolved_dict_reads_back(path):
    write_particles({"times": [0.0, 0.5, 1.0], "particles": [[(0, 0, 0, 1)], [], [(1, 2, 3, 4)]]}, path)
    field = read_particles(path)
    assert type(field) is TimeResolvedParticleField and len(field) == 3
    assert field.times().shape == (3,) and field.times().tolist() == [0, 0.5, 1]
    block = field[0]
    assert type(block) is IPRTimeStep and len(block.particles) == 1
    assert block.particles.tolist() == [(0, 0, 0, 1)]
    assert field.bounds == ((0, 0, 0), (1, 2, 3))
    assert field.attributes["_brindleVersion"] == brindle.__version__
    assert field.type_id == Type(1) and field.track_count == 0
    assert [len(b.particles) for b in field] == [1, 0, 1]


def test_a_four_pulse_track_reads_back(path):
    field = four_pulse_with_track(path)
    assert type(field) is FourPulseParticleField and field.type_id == Type(4)
    assert field.track_count == 1
    single = field.single_track(0)
    assert single.start == (3, 2)
    assert field.tracks()[0] == single
    np.testing.assert_array_equal(single.scalars["d"], [0.5, 1.5, 2.5])
    block = field[3]
    assert type(block) is MultiPulse and len(block.pulses) == 4
    assert all(type(p) is PulseWithTracks for p in block.pulses)
    assert block.pulses[2].particles["track_id"].tolist() == [0]
    assert block.pulses[0].particles.size == 0
    assert field[4].pulses[0].scalars["d"].tolist() == [(0, 2.5)]
    assert field.times().shape == (5, 4)
    np.testing.assert_allclose(field.times()[2], [2, 2.1, 2.2, 2.3], rtol=0, atol=1e-9)
    assert field.scalar_scales == {"d": Scale(2.0, 1.0, "mm", "diameter")}


@pytest.mark.parametrize("times, start, expected", [
    ([float(b) for b in range(8)], 6, 6),
    ([[b, b + 0.5] for b in range(4)], 3, 3),
    ([[b, b + 0.1, b + 0.2, b + 0.3] for b in range(2)], (1, 2), (1, 2)),
], ids=["time-resolved", "double-pulse", "four-pulse"])
def test_track_starts_by_kind(path, times, start, expected):
    track = Track(start, np.array([(1, 2, 3, 4)], particle_t), {})
    write_particles({"times": times, "tracks": [track]}, path)
    field = read_particles(path)
    assert field.single_track(0).start == expected and field.tracks()[0].start == expected


@pytest.mark.parametrize("kind, first, expected", [
    (TimeResolvedParticleField, 7, 7), (DoublePulseParticleField, 7, 3), (FourPulseParticleField, 7, (1, 3)),
])
def test_track_start_is_a_python_method_of_each_kind(kind, first, expected):
    assert kind()._track_start(first) == expected
    assert kind()._track_start(firstSnapshotIndex=first) == expected
    with pytest.raises(OverflowError):
        kind()._track_start(-1)
    assert not hasattr(_ParticleFieldBase, "_track_start") and not hasattr(_MultiPulseParticleFieldBase, "_track_start")


def random_field(rng, pulses, blocks, counts, scalars):
    """A custom dict and the particles it should read back, per (block, pulse)."""
    names = [f"s{k}" for k in range(scalars)]
    times = [float(b) if pulses == 1 else [b + p / 10 for p in range(pulses)] for b in range(blocks)]
    expected = {}
    particles, values = [], {n: [] for n in names}
    for b in range(blocks):
        per_pulse = []
        per_values = {n: [] for n in names}
        for p in range(pulses):
            count = counts[(b * pulses + p) % len(counts)]
            rows = rng.random((count, 4)).astype(np.float32)
            per_pulse.append([tuple(r) for r in rows])
            for n in names:
                per_values[n].append(rng.random(count).astype(np.float32).tolist())
            expected[b, p] = (rows, {n: per_values[n][-1] for n in names})
        particles.append(per_pulse[0] if pulses == 1 else per_pulse)
        for n in names:
            values[n].append(per_values[n][0] if pulses == 1 else per_values[n])
    custom = {"times": times, "particles": particles, "scalar_scales": {n: Scale() for n in names}}
    if names:
        custom["scalars"] = values
    return custom, expected


ROUND_TRIPS = [
    pytest.param(pulses, blocks, counts, scalars, id=f"{pulses}p-{blocks}b-{counts}-{scalars}s")
    for pulses in (1, 2, 4) for blocks in (1, 3) for counts in ([0], [1], [7, 0, 1]) for scalars in (0, 2)
]


@pytest.mark.parametrize("pulses, blocks, counts, scalars", ROUND_TRIPS)
def test_round_trip_per_snapshot(path, pulses, blocks, counts, scalars):
    custom, expected = random_field(np.random.default_rng(blocks * 10 + pulses), pulses, blocks, counts, scalars)
    write_particles(custom, path)
    field = read_particles(path)
    assert len(field) == blocks and field.track_count == 0
    assert type(field) is {1: TimeResolvedParticleField, 2: DoublePulseParticleField,
                           4: FourPulseParticleField}[pulses]
    for b in range(blocks):
        block = field[b]
        snapshots = [block] if pulses == 1 else list(block.pulses)
        assert all(type(s) is (IPRTimeStep if pulses == 1 else IPRPulse) for s in snapshots)
        for p, snapshot in enumerate(snapshots):
            rows, values = expected[b, p]
            assert snapshot.particles.dtype == particle_t
            np.testing.assert_array_equal(snapshot.particles.view(np.float32).reshape(-1, 4), rows)
            assert list(snapshot.scalars) == [f"s{k}" for k in range(scalars)]
            for name, want in values.items():
                assert snapshot.scalars[name].dtype == np.float32
                np.testing.assert_array_equal(snapshot.scalars[name], want)
    np.testing.assert_allclose(field.times(), np.array(custom["times"]), rtol=0, atol=1e-9)
    assert field.tracks() == []


def test_a_large_snapshot_reads_back(path):
    # More particles and values than the reader takes at once.
    rng = np.random.default_rng(5)
    rows = rng.normal(0, 50, (40001, 4)).astype(np.float32)
    values = rng.random(40001).astype(np.float32)
    write_particles({"times": [0.0, 1.0], "particles": [np.array([tuple(r) for r in rows], particle_t), []],
                     "scalar_scales": {"s": Scale()}, "scalars": {"s": [values, []]}}, path)
    block = read_particles(path)[0]
    np.testing.assert_array_equal(block.particles.view(np.float32).reshape(-1, 4), rows)
    np.testing.assert_array_equal(block.scalars["s"], values)


@pytest.mark.parametrize("pulses, counts, scalars", [
    (1, [1], 0), (1, [3, 1, 5], 2), (2, [2, 3], 1), (4, [1, 6, 3], 0), (4, [5], 2),
])
def test_round_trip_of_tracks(path, pulses, counts, scalars):
    rng = np.random.default_rng(7)
    blocks = 8
    names = [f"s{k}" for k in range(scalars)]
    tracks = []
    for t, count in enumerate(counts):
        start = (t, t % 4) if pulses == 4 else t
        rows = np.array([tuple(r) for r in rng.random((count, 4)).astype(np.float32)], particle_t)
        tracks.append(Track(start, rows, {n: rng.random(count).astype(np.float32) for n in names}))
    times = [float(b) if pulses == 1 else [b + p / 10 for p in range(pulses)] for b in range(blocks)]
    write_particles({"times": times, "tracks": tracks, "scalar_scales": {n: Scale() for n in names}}, path)
    field = read_particles(path)
    assert field.track_count == len(counts)
    everything = field.tracks()
    for t, track in enumerate(tracks):
        single = field.single_track(t)
        assert single == everything[t]
        assert single.start == track.start
        np.testing.assert_array_equal(single.particles, track.particles)
        for name in names:
            np.testing.assert_array_equal(single.scalars[name], track.scalars[name])
    with_tracks = [field[b] for b in range(blocks)]
    kinds = {type(b) for b in with_tracks} if pulses == 1 else {type(p) for b in with_tracks for p in b.pulses}
    assert kinds == {TimeStepWithTracks if pulses == 1 else PulseWithTracks}


def test_tracks_read_together_keep_to_their_own_rows(path):
    # Also tracks of one length in a row, empty ones included.
    counts = [2, 0, 3, 3, 3, 0, 0, 1]
    tracks = [Track(t // 2, np.array([(t, k, 0, 1) for k in range(count)], particle_t),
                    {"s": np.full(count, t, np.float32)}) for t, count in enumerate(counts)]
    write_particles({"times": [float(b) for b in range(8)], "tracks": tracks, "scalar_scales": {"s": Scale()}},
                    path)
    field = read_particles(path)
    everything = field.tracks()
    assert [len(track) for track in everything] == counts
    for track in everything:
        track.particles["x"] = -1
        track.particles["x"][:] += 1
        track.scalars["s"] += 10
    for t, track in enumerate(everything):
        expected = tracks[t].particles.copy()
        expected["x"] = 0
        np.testing.assert_array_equal(track.particles, expected)
        np.testing.assert_array_equal(track.scalars["s"], tracks[t].scalars["s"] + 10)
        assert field.single_track(t) == tracks[t]


def test_particles_without_track_carry_the_invalid_id(path):
    track = Track(0, np.array([(1, 1, 1, 1)], particle_t), {})
    write_particles({"times": [0.0, 1.0], "tracks": [track]}, path)
    field = read_particles(path)
    assert field[0].particles["track_id"].tolist() == [0]
    assert field[1].particles.size == 0
    assert NO_TRACK == np.iinfo(np.uint64).max


def test_repr_and_default_bounds(path, tmp_path):
    track = Track(0, np.zeros(250, particle_t), {})
    write_particles({"times": [float(t) for t in range(250)], "tracks": [track]}, path)
    assert repr(read_particles(path)) == "<Time-resolved particle field with 250 time steps and 1 track>"
    other = str(tmp_path / "q")
    write_particles({"times": [[b, b + 1e-3] for b in range(10)],
                     "particles": [[[(0.2, -3.5, 0, 1)], [(5.7, -1.2, 0, 1)]]] + [[[], []]] * 9}, other)
    field = read_particles(other)
    assert repr(field) == "<2-pulse particle field with 10 blocks and 0 tracks>"
    assert field.bounds == ((0, -4, 0), (6, -1, 0))
    empty = str(tmp_path / "e")
    write_particles({"times": [0.0], "tracks": []}, empty)
    assert read_particles(empty).bounds == ((0, 0, 0), (1, 1, 1))
    assert repr(TimeResolvedParticleField()) == "<Time-resolved particle field with 0 time steps and 0 tracks>"


def test_given_bounds_in_either_order(path):
    write_particles({"times": [0.0], "particles": [[(0.5, 0.5, 0.5, 1)]], "bounds": ((10, 10, 10), (0, 0, 0))}, path)
    assert read_particles(path).bounds == ((0, 0, 0), (10, 10, 10))


def test_indexing(path):
    write_particles({"times": [0.0, 1.0, 2.0], "particles": [[(0, 0, 0, 1)], [(1, 1, 1, 1)], [(2, 2, 2, 1)]]}, path)
    field = read_particles(path)
    assert field[-1].particles["x"].tolist() == [2]
    assert field[True].particles["x"].tolist() == [1]
    for index in (3, -4):
        with pytest.raises(IndexError, match="^index out of range$"):
            field[index]
    with pytest.raises(TypeError) as caught:
        field[1.5]
    assert str(caught.value) == "indices must be integers, not <class 'float'>"
    field.close()
    assert field.closed
    for index in (0, "a"):
        with pytest.raises(ValueError, match="^can't use closed set$"):
            field[index]
    assert field.times().tolist() == [0, 1, 2] and field.tracks() == [] and len(field) == 3
    field.close()


@pytest.mark.parametrize("track_id", [-1, 0, 1])
def test_single_track_out_of_range(path, track_id):
    track = Track(0, np.zeros(1, particle_t), {})
    write_particles({"times": [0.0], "tracks": [track] if track_id != 0 else []}, path)
    with pytest.raises(IndexError) as caught:
        read_particles(path).single_track(track_id)
    assert str(caught.value) == f"track index {track_id} out of range"


def test_context_manager_closes_and_lets_errors_through(path):
    write_particles({"times": [0.0], "particles": [[]]}, path)
    with pytest.raises(KeyError):
        with read_particles(path) as field:
            raise KeyError("inside")
    assert field.closed


def test_properties_are_the_held_objects(path):
    write_particles({"times": [0.0], "particles": [[]], "attributes": {"a": "b"}}, path)
    field = read_particles(path)
    for name in ("attributes", "bounds", "scales", "scalar_scales"):
        assert getattr(field, name) is getattr(field, name)
    assert field.attributes["a"] == "b" and type(field.scales) is FrameScales
    with pytest.raises(AttributeError):
        field.bounds = None


def test_changing_scalar_scales_does_not_move_values(path):
    write_particles({"times": [0.0], "particles": [[(0, 0, 0, 1)]], "scalar_scales": {"a": Scale(), "b": Scale()},
                     "scalars": {"a": [[1.0]], "b": [[2.0]]}}, path)
    field = read_particles(path)
    del field.scalar_scales["a"]
    assert field[0].scalars == {"a": [1.0], "b": [2.0]}


def test_directly_made_objects_hold_nothing(path):
    field = TimeResolvedParticleField(1, key=2)
    assert (len(field), field.track_count, field.attributes, field.bounds, field.scales, field.scalar_scales) == (
        0, 0, None, None, None, None)
    assert field.type_id == Type(1) and field.times().shape == (0,) and field.tracks() == []
    with pytest.raises(IndexError):
        field[0]
    with pytest.raises(IndexError):
        field.single_track(0)
    with pytest.raises(ValueError):
        write_particles(field, path)
    field.close()
    assert field.closed

    class Mine(FourPulseParticleField):
        pass
    assert Mine().type_id == Type(4) and repr(Mine()).startswith("<4-pulse")
    assert issubclass(DoublePulseParticleField, _MultiPulseParticleFieldBase)
    assert issubclass(TimeResolvedParticleField, _ParticleFieldBase)
    assert not issubclass(TimeResolvedParticleField, _MultiPulseParticleFieldBase)


@pytest.mark.parametrize("kind", [TimeResolvedParticleField, DoublePulseParticleField, FourPulseParticleField])
def test_field_objects_cannot_be_pickled(kind):
    with pytest.raises(TypeError, match="^no default __reduce__ due to non-trivial __cinit__$"):
        pickle.dumps(kind())


def test_a_read_field_is_written_again_also_when_closed(path, tmp_path):
    field = four_pulse_with_track(path)
    field.close()
    copy = str(tmp_path / "copy")
    write_particles(field, copy)
    again = read_particles(copy)
    assert again.single_track(0) == field.single_track(0)
    assert again.attributes["_brindleVersion"] == brindle.__version__
    assert again.scalar_scales == field.scalar_scales


def test_writing_onto_its_own_set_is_refused(path):
    field = four_pulse_with_track(path)
    before = field.single_track(0)
    with pytest.raises(RuntimeError, match="onto the set it is loaded from"):
        write_particles(field, path)
    assert read_particles(path).single_track(0) == before


def test_a_non_ascii_path(tmp_path):
    path = str(tmp_path / "größe €")
    write_particles({"times": [0.0], "particles": [[]]}, path)
    assert (tmp_path / "größe €.set").is_file()
    assert len(read_particles(path)) == 1


def test_coordinates_narrow_to_32_bits(path):
    write_particles({"times": np.array([0.0, 0.5]), "particles": [[(0.1, 0, 0, 1)], []]}, path)
    field = read_particles(path)
    assert field[0].particles["x"][0] == np.float32(0.1)
    assert field.times().tolist() == [0.0, 0.5]


def test_the_scalar_order_is_that_of_scalar_scales(path):
    write_particles({"times": [0.0], "particles": [[(0, 0, 0, 1)]], "scalar_scales": {"b": Scale(), "a": Scale()},
                     "scalars": {"a": [[1.0]], "b": [[2.0]]}}, path)
    assert list(read_particles(path)[0].scalars.items()) == [("b", [2.0]), ("a", [1.0])]


def track(start, count):
    return Track(start, np.zeros(count, particle_t), {})


WRITE_ERRORS = [
    pytest.param(lambda p: write_particles([], p), ValueError,
                 "expected a particle field returned by read_particles or a custom dict, got list", id="list"),
    pytest.param(lambda p: write_particles(None, p), ValueError,
                 "expected a particle field returned by read_particles or a custom dict, got NoneType", id="none"),
    pytest.param(lambda p: write_particles([], 3), TypeError, "expected a set path as str, bytes or os.PathLike, "
                 "got int", id="int path"),
    pytest.param(lambda p: write_particles({"times": [0.0, 1.0], "tracks": [track(1, 2)]}, p), ValueError,
                 "track 0 from block 1 holds 2 particles: it runs past the field's last snapshot, block 1",
                 id="track past the end"),
    pytest.param(lambda p: write_particles({"times": [0.0, 1.0], "tracks": [track(2, 0)]}, p), ValueError,
                 "track 0 starts at 2; in a field of 1 pulse per block a track starts at a block number: a whole "
                 "number from 0 to 1", id="empty track outside"),
    pytest.param(lambda p: write_particles({"times": [[0.0] * 4], "tracks": [track((1, 0), 0)]}, p), ValueError,
                 "track 0 starts at (1, 0); in a four-pulse field a track starts at a pair (block, pulse) of whole "
                 "numbers: a block 0 (the field has one block) and a pulse from 0 to 3",
                 id="four-pulse start outside"),
    pytest.param(lambda p: write_particles({"times": [0.0], "tracks": [track(-1, 1)]}, p), ValueError,
                 "track 0 starts at -1; in a field of 1 pulse per block a track starts at a block number: a whole "
                 "number 0 (the field has one block)", id="negative start"),
    pytest.param(lambda p: write_particles({"times": [0.0], "particles": [[(1, 2, 3)]]}, p), ValueError,
                 "particle 0 of block 0 has 3 values, (1, 2, 3); a particle is a row of 4 numbers x, y, z, intensity",
                 id="three values"),
    pytest.param(lambda p: write_particles({"times": [0.0], "particles": [[(1, 2, 3, 4, 5)]]}, p), ValueError,
                 "particle 0 of block 0 has 5 values, (1, 2, 3, 4, 5); a particle is a row of 4 numbers x, y, z, "
                 "intensity", id="five values"),
    pytest.param(lambda p: write_particles({"times": [0.0], "tracks": [{"start": 0, "particles": [],
                                                                          "scalars": {}}]}, p),
                 AttributeError, None, id="track as dict"),
    pytest.param(lambda p: write_particles({"times": [[]], "particles": [[]]}, p), ValueError,
                 "'times' entry 0 holds 0 pulses: a block has one time, or one per pulse of 2 or 4", id="no pulses"),
    pytest.param(lambda p: write_particles({"times": ["0"], "particles": [[]]}, p), TypeError,
                 "'times' entry 0 must be a number or a sequence of one number per pulse, not str", id="text time"),
    pytest.param(lambda p: write_particles({"times": [0.0], "particles": [[(0, 0, 0, 1)]],
                                            "scalar_scales": {"a": Scale()}}, p), ValueError,
                 "scalar 'a' has no values for 1 particle of block 0", id="missing scalars"),
    pytest.param(lambda p: write_particles({"times": [0.0], "particles": [[]], "bounds": ((0, 0), (1, 1, 1))}, p),
                 ValueError, None, id="short corner"),
    pytest.param(lambda p: write_particles({"times": [0.0]}, p), ValueError, None, id="validator"),
]


@pytest.mark.parametrize("call, kind, message", WRITE_ERRORS)
def test_write_errors_leave_no_set(tmp_path, call, kind, message):
    path = str(tmp_path / "w")
    with pytest.raises(kind) as caught:
        call(path)
    assert type(caught.value) is kind
    if message is not None:
        assert str(caught.value) == message
    assert not (tmp_path / "w").exists() and not (tmp_path / "w.set").exists()


def test_read_errors(tmp_path):
    with pytest.raises(RuntimeError):
        read_particles(str(tmp_path / "missing"))
    with pytest.raises(TypeError):
        read_particles()
    with pytest.raises(TypeError):
        read_particles("a", "b")
    write_particles({"times": [0.0], "particles": [[]]}, str(tmp_path / "k"))
    assert len(read_particles(path=str(tmp_path / "k"))) == 1


def set_file(path):
    return (f"// set file <{path}.set>\n\n#GROUP Sets\nSetType = 32768;\nSetStart = 1;\nSetInc = 1;\nSetEnd = 0;\n"
            'SetIdentifier = "ParticleField";\n')


def test_a_damaged_older_form_set_is_refused(tmp_path):
    """The older form loads through the library; one whose scales file is empty cannot."""
    path = tmp_path / "old"
    path.mkdir()
    (tmp_path / "old.set").write_text(set_file(path))
    (path / "info.bin").write_bytes(bytes(64))
    (path / "snapshots.bin").write_bytes(struct.pack("<IIII", 0, 0, 16, 24))
    (path / "tracks.bin").write_bytes(struct.pack("<IQI", 0, 0, 48))
    (path / "scales.xml").write_bytes(b"")
    (path / "attributes.attr").write_bytes(b"")
    with pytest.raises(RuntimeError, match="XML"):
        read_particles(str(path))


def three_pulse_set(tmp_path):
    """A set of 2 blocks of 3 snapshots and one track over the snapshots 3 and 4: written as 6
    time steps, whose info file then says 3 snapshots per block."""
    path = tmp_path / "three"
    write_particles({"times": [0.0, 0.1, 0.2, 1.0, 1.1, 1.2], "tracks": [track(3, 2)]}, str(path))
    with open(path / "info.bin", "r+b") as info:
        info.seek(4)
        info.write(struct.pack("<II", 3, 2))
    return read_particles(str(path))


def test_a_field_of_three_pulses_stays_within_the_field(tmp_path):
    field = three_pulse_set(tmp_path)
    assert type(field) is FourPulseParticleField and len(field) == 2
    with pytest.raises(IndexError, match="outside the field"):
        field[0]
    for operation in (lambda: field[1], field.times, field.tracks, lambda: field.single_track(0)):
        with pytest.raises(IndexError, match="^snapshot 3 of block [01] is outside the field of 2 blocks of 3 "
                                             "snapshots$"):
            operation()
    assert field.track_count == 1 and repr(field) == "<4-pulse particle field with 2 blocks and 1 track>"


# Library exceptions reach Python by the module's table; these go through the module's own calls.
TRANSLATIONS = [
    pytest.param(lambda t: three_pulse_set(t)[1], IndexError, id="out_of_range -> IndexError"),
    pytest.param(lambda t: write_particles({"times": [float("nan")], "particles": [[]]}, str(t / "x")),
                 RuntimeError, id="RTE::VerificationFailed -> RuntimeError"),
]


@pytest.mark.parametrize("call, kind", TRANSLATIONS)
def test_library_exceptions_are_translated(tmp_path, call, kind):
    with pytest.raises(kind) as caught:
        call(tmp_path)
    assert type(caught.value) is kind


def test_exports_no_native_functions():
    import brindle.io.particles as particles
    assert not hasattr(particles, "__pyx_capi__")
    assert particles.__test__ == {}


def test_import_fails_without_create_empty_scales():
    result = run_python(
        "import brindle.io.scale as m\n"
        "del m.__pyx_capi__['create_empty_scales']\n"
        "for attempt in range(2):\n"
        "    try:\n"
        "        import brindle.io.particles\n"
        "    except Exception as e:\n"
        "        print(f'{type(e).__name__}: {e}')\n"
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [
        "ImportError: brindle.io.scale does not export expected C function create_empty_scales"] * 2


def test_a_second_interpreter_cannot_import_the_module():
    result = run_python(
        "import sys, warnings\n"
        "import _xxsubinterpreters as interpreters\n"
        "warnings.simplefilter('error')\n"
        "import brindle.io.particles as first\n"
        "import brindle.io.particles as second\n"
        "print(first is second)\n"
        "other = interpreters.create()\n"
        "try:\n"
        "    interpreters.run_string(other, f'import sys; sys.path[:0] = {sys.path!r}; import brindle.io.particles')\n"
        "except Exception as e:\n"
        "    print(e)\n"
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [
        "True",
        "<class 'ImportError'>: Interpreter change detected - this module can only be loaded into one interpreter "
        "per process.",
    ]


@pytest.mark.parametrize("record, snapshot", [((0, 0, 2), 2), ((1, 0, 2), 0)], ids=["shortened", "moved on"])
def test_a_particle_outside_its_track_is_refused(path, record, snapshot):
    write_particles({"times": [0.0, 1.0, 2.0, 3.0], "tracks": [track(0, 3)]}, path)
    with open(f"{path}/tracks.bin", "r+b") as tracks:
        tracks.seek(16)
        tracks.write(struct.pack("<III", *record))
    with pytest.raises(IndexError) as caught:
        read_particles(path).tracks()
    assert str(caught.value) == f"particle 0 of snapshot {snapshot} lies outside the snapshots of track 0"


@pytest.mark.parametrize("pulses", [1, 2])
def test_arrays_and_tuples_store_alike(tmp_path, pulses):
    rng = np.random.default_rng(3)
    rows = [rng.normal(0, 5, (n, 4)).astype(np.float32) for n in (3, 0, 5, 1)]
    rows[2][1, 1] = np.nan
    values = [rng.random(len(r)) for r in rows]
    def shaped(items):
        return items if pulses == 1 else [items[2 * b:2 * b + 2] for b in range(2)]
    times = [0.0, 1.0, 2.0, 3.0] if pulses == 1 else [[0.0, 0.5], [1.0, 1.5]]
    # The NaN is stored as it is when the bounds are given.
    bounds = ((-20, -20, -20), (20, 20, 20))
    as_arrays = {"times": times, "particles": shaped([np.array([tuple(r) for r in block], particle_t)
                                                      for block in rows]),
                 "scalar_scales": {"s": Scale()}, "scalars": {"s": shaped(values)}, "bounds": bounds}
    as_tuples = {"times": times, "particles": shaped([[tuple(r) for r in block] for block in rows]),
                 "scalar_scales": {"s": Scale()}, "scalars": {"s": shaped([v.tolist() for v in values])},
                 "bounds": bounds}
    write_particles(as_arrays, str(tmp_path / "a"))
    write_particles(as_tuples, str(tmp_path / "t"))
    first, second = read_particles(str(tmp_path / "a")), read_particles(str(tmp_path / "t"))
    assert first.bounds == second.bounds
    for b in range(len(first)):
        x, y = first[b], second[b]
        for one, other in ([(x, y)] if pulses == 1 else zip(x.pulses, y.pulses)):
            assert one.particles.tobytes() == other.particles.tobytes()  # NaN included
            np.testing.assert_array_equal(one.scalars["s"], other.scalars["s"])


def test_tracks_as_arrays_lists_or_both_store_alike(tmp_path):
    # Tracks given as arrays are appended together: a track given as lists between them keeps
    # its place in every snapshot. Scalar columns of float64, or exactly float32; the NaN is
    # stored as it is when the bounds are given.
    rng = np.random.default_rng(11)
    starts, counts = [0, 2, 1, 0, 3, 2, 7], [3, 0, 5, 1, 4, 2, 1]
    rows = [rng.normal(0, 5, (n, 4)).astype(np.float32) for n in counts]
    rows[2][1, 1] = np.nan
    wide = [rng.random(n) for n in counts]
    exact = [rng.random(n).astype(np.float32) for n in counts]

    def as_array(t):
        return Track(starts[t], np.array([tuple(r) for r in rows[t]], particle_t), {"w": wide[t], "e": exact[t]})

    def as_lists(t):
        return Track(starts[t], [tuple(r) for r in rows[t]], {"w": wide[t].tolist(), "e": exact[t].tolist()})

    forms = {"arrays": [as_array(t) for t in range(len(counts))],
             "lists": [as_lists(t) for t in range(len(counts))],
             "alternating": [(as_lists if t % 2 else as_array)(t) for t in range(len(counts))]}
    for name, tracks in forms.items():
        write_particles({"times": [float(b) for b in range(8)], "tracks": tracks, "bounds": ((-20,) * 3, (20,) * 3),
                         "scalar_scales": {"w": Scale(), "e": Scale(2.0)}}, str(tmp_path / name))
    files = ("snapshots.bin", "scalars_0.bin", "scalars_1.bin", "snapshotpositions.bin", "tracks.bin")
    for name in ("lists", "alternating"):
        for file in files:
            assert (tmp_path / name / file).read_bytes() == (tmp_path / "arrays" / file).read_bytes(), (name, file)
        assert read_particles(str(tmp_path / name)).bounds == read_particles(str(tmp_path / "arrays")).bounds


def test_a_short_scalar_column_is_refused(path):
    track = Track(0, np.zeros(3, particle_t), {"s": np.zeros(2)})
    with pytest.raises(ValueError, match="^scalar 's' has 2 values for 3 particles of track 0$"):
        write_particles({"times": [0.0, 1.0, 2.0], "tracks": [track], "scalar_scales": {"s": Scale()}}, path)


def test_a_scalar_name_given_twice_keeps_the_values_of_the_others(path):
    write_particles({"times": [0.0], "particles": [[(0, 0, 0, 1)]],
                     "scalar_scales": {"a": Scale(), "b": Scale(2.0), "c": Scale()},
                     "scalars": {"a": [[1.0]], "b": [[2.0]], "c": [[3.0]]}}, path)
    scales = f"{path}/scales.xml"
    with open(scales) as file:
        text = file.read()
    with open(scales, "w") as file:
        file.write(text.replace('<NameScalar1 Name="b"/>', '<NameScalar1 Name="a"/>'))
    field = read_particles(path)
    assert field.scalar_scales == {"a": Scale(2.0), "c": Scale()}
    assert field[0].scalars == {"a": [1.0], "c": [3.0]}


def test_scalar_scales_that_yield_more_than_their_length_are_refused(path):
    class Growing(dict):
        def __len__(self):
            return 1

    with pytest.raises(RuntimeError, match="^scalar_scales changed while it was read$"):
        write_particles({"times": [0.0], "particles": [[]], "scalar_scales": Growing(a=Scale(), b=Scale())}, path)
    assert not os.path.exists(path)


@contextlib.contextmanager
def snapshots_held(active, limit):
    """Fields read meanwhile hold all their snapshots from the start (not active), or load them
    on demand with at most limit bytes of snapshots in memory (None: the limit as it is)."""
    former = brindle_probe.particle_memory(True, 0)
    brindle_probe.particle_memory(active, former[1] if limit is None else limit)
    try:
        yield
    finally:
        brindle_probe.particle_memory(*former)


def snapshots_of(block):
    return list(block.pulses) if type(block) is MultiPulse else [block]


def read_in_turn(path, copy):
    """What a field read from path gives: its blocks, its tracks, its blocks again, each track on
    its own; its set is written again to copy."""
    field = read_particles(path)
    first = [snapshots_of(field[b]) for b in range(len(field))]
    tracks = field.tracks()
    again = [snapshots_of(field[b]) for b in range(len(field))]
    singles = [field.single_track(t) for t in range(field.track_count)]
    write_particles(field, copy)
    return first, tracks, again, singles, field.times()


HOLDING = [
    pytest.param(False, None, id="whole"),
    pytest.param(True, None, id="on-demand"),
    pytest.param(True, 1, id="one-snapshot-at-a-time"),
]


@pytest.mark.parametrize("pulses", [1, 4])
@pytest.mark.parametrize("active, limit", HOLDING)
def test_snapshots_read_on_demand_equal_those_held_whole(tmp_path, pulses, active, limit):
    rng = np.random.default_rng(pulses)
    blocks = 20
    snapshots = blocks * pulses
    tracks = []
    for t in range(12):
        first = int(rng.integers(0, snapshots - 1))
        count = int(rng.integers(1, snapshots - first + 1))
        rows = np.array([tuple(r) for r in rng.random((count, 4)).astype(np.float32)], particle_t)
        start = divmod(first, 4) if pulses == 4 else first
        tracks.append(Track(start, rows, {n: rng.random(count).astype(np.float32) for n in ("a", "b")}))
    times = [float(b) if pulses == 1 else [b + p / 10 for p in range(pulses)] for b in range(blocks)]
    path = str(tmp_path / "p")
    write_particles({"times": times, "tracks": tracks, "scalar_scales": {"a": Scale(), "b": Scale(3.0)}}, path)
    with snapshots_held(False, None):
        whole = read_in_turn(path, str(tmp_path / "whole"))
    with snapshots_held(active, limit):
        first, read_tracks, again, singles, read_times = read_in_turn(path, str(tmp_path / "copy"))
    assert first == whole[0] and again == first
    assert read_tracks == singles == whole[1] == tracks
    np.testing.assert_array_equal(read_times, whole[4])
    for name in ("snapshots.bin", "scalars_0.bin", "scalars_1.bin", "snapshotpositions.bin", "tracks.bin"):
        assert (tmp_path / "copy" / name).read_bytes() == (tmp_path / "whole" / name).read_bytes(), name



# Writes a field over the set in a child whose files may not grow beyond a limit (its signal
# ignored), as a full disk would cut them short, and prints how write_particles ended: rows of
# snapshots, or tracks of so many particles that they are gathered ahead of their writing.
OVER_A_FULL_DISK = """
import resource, signal, sys
import numpy as np
from brindle.io.particles import write_particles
from brindle.types.particles import Track, particle_t
path, limit, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
if kind == "rows":
    field = {"times": [float(t) for t in range(40)],
             "particles": [[(p, t, 0, 1) for p in range(30)] for t in range(40)]}
else:
    particles = np.ones((3000, 100), particle_t)
    field = {"times": [float(t) for t in range(100)], "tracks": [Track(0, rows, {}) for rows in particles]}
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
if limit >= 0:
    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
try:
    write_particles(field, path)
except Exception as error:
    print(type(error).__name__ + ": " + str(error))
else:
    print("written")
"""


def write_with_file_size_limit(path, limit, kind="rows"):
    result = run_python(f"import sys; sys.argv = ['-', {str(path)!r}, '{limit}', '{kind}']\n" + OVER_A_FULL_DISK)
    assert result.returncode == 0, result.stderr
    return result.stdout.strip()


def tree(folder):
    """Every entry below the folder, hidden ones too, with the bytes of each file."""
    return {str(p.relative_to(folder)): p.read_bytes() if p.is_file() else None for p in folder.rglob("*")}


@pytest.mark.parametrize("kind", ["rows", "tracks"])
@pytest.mark.parametrize("where", ["first byte", "half-way", "last byte"])
def test_a_write_over_a_set_that_the_disk_cuts_short_raises_and_keeps_the_set(tmp_path, where, kind):
    scratch = tmp_path / "scratch"
    scratch.mkdir()
    assert write_with_file_size_limit(scratch / "p", -1, kind) == "written"
    largest = max(p.stat().st_size for p in (scratch / "p").iterdir())
    limit = {"first byte": 0, "half-way": largest // 2, "last byte": largest - 1}[where]

    folder = tmp_path / "sets"
    folder.mkdir()
    path = folder / "p"
    old = four_pulse_with_track(str(path))
    before = tree(folder)
    outcome = write_with_file_size_limit(path, limit, kind)
    assert outcome != "written" and outcome.split(":")[0].endswith("Error"), outcome
    assert tree(folder) == before
    again = read_particles(str(path))
    assert len(again) == len(old) and again.single_track(0) == old.single_track(0)


def test_a_write_over_a_set_reads_back_as_the_new_field_and_leaves_nothing_beside(tmp_path):
    path = tmp_path / "p"
    four_pulse_with_track(str(path))
    write_particles({"times": [0.0, 1.0], "particles": [[(1, 2, 3, 4)], []]}, str(path))
    field = read_particles(str(path))
    assert type(field) is TimeResolvedParticleField and len(field) == 2
    assert field.attributes["_brindleVersion"] == brindle.__version__
    assert sorted(p.name for p in tmp_path.iterdir()) == ["p", "p.set"]
