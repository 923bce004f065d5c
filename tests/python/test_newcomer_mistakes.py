"""Mistakes a newcomer makes: each is refused with an exception of the kind that fits, whose
message names what was wrong (the key, block, pulse, track, scalar or path) and what is
expected, and nothing is written."""

import os

import numpy as np
import pytest

from brindle.io.glean import glean
from brindle.io.inscribe import inscribe
from brindle.io.particles import read_particles, write_particles
from brindle.types.particles import Track
from brindle.types.scale import Scale

ROW = (0.5, 1.0, 2.0, 100.0)
S = {"s": Scale(unit="mm")}


def field(**keys):
    """A time-resolved field of two blocks of one particle each, changed by keys."""
    return {"times": [0.0, 1.0], "particles": [[ROW], [ROW]], **keys}


def two_pulses(**keys):
    return {"times": [[0.0, 0.1], [1.0, 1.1]], "particles": [[[ROW], [ROW]], [[ROW], [ROW]]], **keys}


def four_pulses(tracks):
    return {"times": [[b, b + 0.1, b + 0.2, b + 0.3] for b in range(2)], "tracks": tracks}


# (dict, exception, texts that the message holds)
PARTICLE_DICTS = {
    "rows of 3": (field(particles=[[ROW], [(1, 2, 3)]]), ValueError,
                  ["particle 0 of block 1", "3 values", "a row of 4 numbers x, y, z, intensity"]),
    "an (N, 5) array": (field(particles=[np.zeros((2, 5)), [ROW]]), ValueError,
                        ["block 0", "shape (2, 5)", "(N, 4)"]),
    "a flat row for a block": (field(particles=[list(ROW), [ROW]]), ValueError,
                               ["particle 0 of block 0 is 0.5", "a row of 4 numbers"]),
    "a flat array for a block": (field(particles=[np.array(ROW), [ROW]]), ValueError,
                                 ["block 0", "shape (4,)", "(N, 4)"]),
    "a text in a row": (field(particles=[[ROW], [(1, 2, "3", 4)]]), TypeError,
                        ["particle 0 of block 1", "(1, 2, '3', 4)", "4 numbers"]),
    "rows of 3 in a pulse": (two_pulses(particles=[[[ROW], [ROW]], [[ROW], [ROW, (1, 2, 3)]]]), ValueError,
                             ["particle 1 of block 1 pulse 1", "3 values"]),
    "a block of rows where pulses are expected": (two_pulses(particles=[[ROW, ROW], [[ROW], [ROW]]]), ValueError,
                                                  ["particle 0 of block 0 pulse 0 is 0.5", "a row of 4 numbers"]),
    "a pulse that is no list": (two_pulses(particles=[[[ROW], 5], [[ROW], [ROW]]]), ValueError,
                                ["block 0 pulse 1", "a list of rows of 4 numbers"]),
    "'scalar' for 'scalars'": (field(scalar_scales=S, scalar={"s": [[1.0], [2.0]]}), ValueError,
                               ["no key 'scalar'", "'scalars'", "'times'", "'tracks'"]),
    "an unknown key": (field(extra=1), ValueError, ["no key 'extra'", "'scalar_scales'", "'attributes'"]),
    "a key that is no text": (field(**{"times": [0.0, 1.0]}) | {1: 2}, ValueError, ["no key 1", "'times'"]),
    "tracks beside particles": (field(tracks=[Track(0, [ROW], {})]), ValueError, ["'tracks'", "'particles'"]),
    "scalars beside tracks": ({"times": [0.0], "tracks": [], "scalars": {}}, ValueError, ["'tracks'", "'scalars'"]),
    "one value per block": (field(scalar_scales=S, scalars={"s": [1.0, 2.0]}), ValueError,
                            ["scalar 's'", "block 0", "one value per particle"]),
    "a scalar that is no list": (field(scalar_scales=S, scalars={"s": 3.0}), ValueError,
                                 ["scalar 's'", "one entry per block"]),
    "a unit for a scale": (field(scalar_scales={"s": "mm"}, scalars={"s": [[1.0], [2.0]]}), TypeError,
                           ["scalar 's'", "'scalar_scales'", "Scale", "str"]),
    "a dict of scales": (field(scales={"x": Scale()}), TypeError, ["'scales'", "FrameScales", "dict"]),
    "a corner of two": (field(bounds=((0, 0), (1, 1, 1))), ValueError, ["'bounds'", "two corners ((x0, y0, z0)"]),
    "one corner": (field(bounds=(0, 0, 0)), ValueError, ["'bounds'", "two corners"]),
    "one time": ({"times": 0.0, "particles": [[ROW]]}, TypeError, ["'times'", "one entry per block", "float"]),
    "rows of 3 in a track": ({"times": [0.0, 1.0], "tracks": [Track(0, [ROW], {}), Track(0, [(1, 2, 3)], {})]},
                             ValueError, ["particle 0 of track 1", "3 values"]),
    "an (N, 5) array of a track": ({"times": [0.0, 1.0], "tracks": [Track(0, np.zeros((2, 5)), {})]}, ValueError,
                                   ["track 0", "shape (2, 5)"]),
    "a track as a dict": ({"times": [0.0], "tracks": [{"start": 0, "particles": [ROW], "scalars": {}}]},
                          AttributeError, ["track 0 is a dict", "start, particles and scalars"]),
    "a list of a track's scalars": ({"times": [0.0], "tracks": [Track(0, [ROW], [1.0])], "scalar_scales": S},
                                    TypeError, ["scalars of track 0", "dict", "list"]),
    "a block alone as a four-pulse start": (four_pulses([Track(1, [ROW], {})]), ValueError,
                                            ["track 0 starts at 1", "a pair (block, pulse)"]),
    "a pulse past the block's": (four_pulses([Track((0, 5), [ROW], {})]), ValueError,
                                 ["track 0", "pulse 5 of block 0", "4 pulses"]),
    "a pair as a double-pulse start": ({"times": [[0.0, 0.1]], "tracks": [Track((0, 1), [ROW], {})]}, ValueError,
                                       ["track 0 starts at (0, 1)", "block number"]),
}


@pytest.mark.parametrize("custom, error, texts", PARTICLE_DICTS.values(), ids=PARTICLE_DICTS.keys())
def test_a_particle_dict_of_the_wrong_form_is_refused_naming_its_part(tmp_path, custom, error, texts):
    with pytest.raises(error) as caught:
        write_particles(custom, str(tmp_path / "p"))
    assert type(caught.value) is error
    for text in texts:
        assert text in str(caught.value)
    assert os.listdir(tmp_path) == []


def test_the_dicts_refused_above_are_stored_once_mended(tmp_path):
    # The forms the messages ask for.
    write_particles(field(particles=[np.zeros((2, 4)), [ROW]], scalar_scales=S,
                          scalars={"s": [[1.0, 2.0], [3.0]]}, bounds=((0, 0, 0), (1, 1, 1))), str(tmp_path / "a"))
    write_particles(four_pulses([Track((0, 3), [ROW, ROW], {})]), str(tmp_path / "b"))
    assert read_particles(str(tmp_path / "a"))[0].scalars["s"].tolist() == [1.0, 2.0]
    assert read_particles(str(tmp_path / "b")).single_track(0).start == (0, 3)


# name: (call in the folder f, exception, texts that the message holds)
CALLS = {
    "glean of a missing file": (lambda f: glean(f / "B00001.im7"), RuntimeError, ["B00001.im7", "doesn't exist"]),
    "glean of a stream file named alone": (lambda f: glean("s.ims"), RuntimeError, ["s.ims", "is not a set"]),
    "inscribe of a tuple": (lambda f: inscribe((np.zeros((2, 2), np.uint16),), f / "t.im7"), TypeError,
                            ["list[np.ndarray]", "tuple"]),
    "inscribe to a path that is no path": (lambda f: inscribe(np.zeros((2, 2), np.uint16), 7), TypeError,
                                           ["str, bytes or os.PathLike", "int"]),
    "read_particles of a folder that is no set": (lambda f: read_particles(f / "sub"), RuntimeError,
                                                  ["sub is not a set"]),
    "write_particles of a list": (lambda f: write_particles([], f / "p"), ValueError, ["read_particles", "list"]),
}


@pytest.mark.parametrize("call, error, texts", CALLS.values(), ids=CALLS.keys())
def test_a_call_given_the_wrong_thing_names_it(tmp_path, monkeypatch, call, error, texts):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "s.ims").write_bytes(b"not read")
    (tmp_path / "sub").mkdir()
    before = sorted(os.listdir(tmp_path))
    with pytest.raises(error) as caught:
        call(tmp_path)
    assert type(caught.value) is error
    for text in texts:
        assert text in str(caught.value)
    assert sorted(os.listdir(tmp_path)) == before
