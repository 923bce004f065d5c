"""Every attribute and typed scalar that inscribe accepts comes back as given from glean and from
the library's own import, over names, values, file types and frame counts drawn by a seeded
generator; what it refuses leaves the file that was there byte for byte and names what it
refused. And a file that the readers accept comes back from glean, inscribe over it and glean
as the first glean gave it."""

import os
import random
import shutil
import warnings
from pathlib import Path

import numpy as np
import pytest

import brindle_probe
from brindle.io.glean import glean
from brindle.io.inscribe import inscribe
from brindle import __version__
from brindle.types.buffer import Buffer
from brindle.types.component import Component
from brindle.types.frame import ImageFrame, VectorFrame, vec2c
from brindle.types.scale import Scale

SEED = int(os.environ.get("BRINDLE_ATTRIBUTE_SEED", "87"))
CASES = 600

FORMATS = ["im7", "vc7", "img", "dez", "vec"]
OLDER = {"img", "dez", "vec"}

# Name bases: plain names, names that readers treat by rules of their own, and forms that no tag holds.
# The names that describe the file a buffer was read from ("LoadFile", "_Header_PackType" ...)
# are left out: a read sets them anew, and the table of the last roads below checks them.
PLAIN_BASES = ["Gain", "Camera", "a.b", "Länge", "温度", "x y", "tab\tname", "Exposure"]
RULED_BASES = [
    "Geometry", "DevDataX", "ProfileNameA", "Component", "ComponentName", "Components used", "ComponentScale",
    "Source", "SourceSet", "SourceSetIndex", "SourceFileExp", "ExpPathValue_x", "Frame_RGB_MATRIX", "FrameTimes",
    "PivDt", "COMPONENT_INDEX", "AcqTime", "Acq.Time", "AcqTimeSeries", "Title", "_Title", "TS:note", "TS:",
    "FrameScaleX", "FrameScaleI", "LoadSet", "DisplayReplaceByZero", "Overlay", "_Comment", "_Time",
    "_Date", "RGBFrame", "a=b", "a\0b", "", "=", "7", "L" * 300, "N" * 5000,
]
SUFFIXES = ["", "", "", "0", "1", "2", "11", "12", "007"]

PLAIN_TEXTS = ["v", "1.5 mm", "a=b", "line\nline", "Größe µm", "温度 ok", "1,2"]
RULED_TEXTS = ["", "a\0b", "\0", "x" * 100_000]


def edge_arrays(rng):
    """2-D arrays of every stored element type at their edges, in one row and in several."""
    floats = np.array([np.inf, -np.inf, np.nan, 1e-45, -0.0, 3.4028235e38, 1.5], np.float32)
    doubles = np.array([np.inf, -np.inf, np.nan, 5e-324, -0.0, 1.7976931348623157e308, 1.5], np.float64)
    ints = np.array([-2**31, 2**31 - 1, -1, 0, 7, 8, 9], np.int32)
    words = np.array([0, 65535, 32768, 1, 2, 3, 4], np.uint16)
    values = rng.choice([floats, doubles, ints, words])
    count = rng.choice([1, 3, 6])
    return values[:count].reshape(rng.choice([(1, count), (count, 1)]))


def other_arrays(rng):
    """Arrays that no attribute holds: of other shapes and element types."""
    return rng.choice([
        np.zeros(3, np.float32), np.zeros((1, 0), np.float32), np.zeros((0, 3), np.uint16), np.array(2.0),
        np.zeros((2, 2), bool), np.zeros((2, 2), np.int16), np.zeros((2, 2), np.int64), np.zeros((2, 2), np.float16),
        np.zeros((2, 2), np.uint8), np.zeros((1, 2, 2), np.float32),
    ])


OTHER_VALUES = [1.5, 3, np.float32(2), np.int64(1), b"x", None, [1, 2], True]


def attribute_name(rng, plain):
    base = rng.choice(PLAIN_BASES if plain else RULED_BASES)
    return base if plain else base + rng.choice(SUFFIXES)


def attribute_value(rng, plain):
    if plain:
        return rng.choice(PLAIN_TEXTS) if rng.random() < 0.6 else edge_arrays(rng)
    draw = rng.random()
    if draw < 0.35:
        return rng.choice(PLAIN_TEXTS + RULED_TEXTS)
    if draw < 0.7:
        return edge_arrays(rng)
    if draw < 0.85:
        return other_arrays(rng)
    return rng.choice(OTHER_VALUES)


def typed_scalar(rng, frames):
    """A typed scalar: its name, element type, and per frame its values or None where it lacks one."""
    name = rng.choice(["TS:height", "TS:v", "TS:Länge", "TS:温", "height", "MASK2", "TS:isValid"])
    dtype = rng.choice([np.float32, np.float64, np.int32, np.uint16, np.uint8, np.uint32])
    missing = rng.random() < 0.15 and frames > 1
    per_frame = []
    for f in range(frames):
        if missing and f == frames - 1:
            per_frame.append(None)
            continue
        values = (np.arange(6).reshape(2, 3) * (f + 1) * 1000 + rng.choice([0, 60000])).astype(dtype)
        per_frame.append(values)
    return name, dtype, per_frame


def frames_of(kind, count):
    if kind in ("vc7", "vec"):
        return [np.zeros((2, 3), vec2c) for _ in range(count)]
    return [np.full((2, 3), f, np.uint16) for f in range(count)]


class Case:
    def __init__(self, rng, index):
        self.index = index
        self.kind = rng.choice(FORMATS)
        self.frames = rng.choice([1, 3, 12])
        self.plain = rng.random() < 0.35
        self.attributes = []  # (frame or None, name, value)
        for _ in range(rng.choice([1, 1, 2, 3])):
            frame = None if rng.random() < 0.5 else rng.choice(sorted({0, 1 % self.frames, self.frames - 1}))
            self.attributes.append((frame, attribute_name(rng, self.plain), attribute_value(rng, self.plain)))
        self.display_mode = not self.plain and rng.random() < 0.1
        self.scalar = typed_scalar(rng, self.frames) if not self.plain and rng.random() < 0.25 else None

    def __repr__(self):
        def shown(value):
            text = repr(value)
            return text if len(text) < 80 else text[:77] + "..."
        parts = [f"{'buffer' if f is None else f'frame {f}'} {n[:40]!r}={shown(v)}" for f, n, v in self.attributes]
        if self.scalar:
            parts.append(f"typed scalar {self.scalar[0]!r} of {np.dtype(self.scalar[1])}")
        return f"case {self.index}: {self.kind}, {self.frames} frames: " + ", ".join(parts)

    def final(self):
        """The attributes as the buffer holds them once all are set: a later one of the same place wins."""
        placed = {}
        for frame, name, value in self.attributes:
            placed[(frame, name)] = value
        return [(frame, name, value) for (frame, name), value in placed.items()]

    def names(self):
        named = [name for _, name, _ in self.attributes]
        return named + ([self.scalar[0]] if self.scalar else [])

    def surely_stored(self):
        """Plain names and values, which every file holds (the older ones arrays of one row of float,
        int or unsigned short only)."""
        if not self.plain:
            return False
        for _, _, value in self.attributes:
            if isinstance(value, np.ndarray) and self.kind in OLDER and (value.shape[0] != 1 or value.dtype == np.float64):
                return False
        return True

    def apply(self, buffer):
        if self.display_mode:
            buffer.attributes["PreferredDisplayMode"] = "1"
        for frame, name, value in self.attributes:
            (buffer.attributes if frame is None else buffer.frames[frame].attributes)[name] = value
        if self.scalar:
            name, _, per_frame = self.scalar
            for frame, values in zip(buffer.frames, per_frame):
                if values is not None:
                    frame.components[name] = Component([values])


def same_array(read, given):
    return (isinstance(read, np.ndarray) and read.dtype == given.dtype and read.shape == given.shape
            and read.tobytes() == given.tobytes())


def check_gleaned(case, read):
    for frame, name, value in case.final():
        holder = read.attributes if frame is None else read.frames[frame].attributes
        assert name in holder, (case, name)
        if isinstance(value, str):
            assert holder[name] == value, (case, name)
        else:
            assert same_array(holder[name], value), (case, name, holder[name])
    if case.scalar:
        name, dtype, per_frame = case.scalar
        stored = np.uint16 if dtype in (np.uint8, np.uint32) else dtype
        for frame, values in zip(read.frames, per_frame):
            assert same_array(frame.components[name][0], values.astype(stored)), (case, name)


ELEMENT_CODES = {np.dtype(np.float64): 3, np.dtype(np.float32): 4, np.dtype(np.int32): 5, np.dtype(np.uint16): 7}


def check_imported(case, contents):
    for frame, name, value in case.final():
        holder = contents["attributes"] if frame is None else contents["frames"][frame]["attributes"]
        key = name.encode("utf-8")
        assert key in holder, (case, name)
        if isinstance(value, str):
            assert holder[key] == ("text", value), (case, name)
        else:
            assert holder[key] == ("array", ELEMENT_CODES[value.dtype], *value.shape, value.tobytes()), (case, name)
    if case.scalar:
        name, dtype, per_frame = case.scalar
        stored = np.uint16 if dtype in (np.uint8, np.uint32) else dtype
        for frame, values in zip(contents["frames"], per_frame):
            expected = values.astype(stored)
            assert frame["components"][name.encode("latin-1")] == (ELEMENT_CODES[expected.dtype], [expected.tobytes()])


def named_in(name, message):
    """Whether the message names the attribute or component: as it is, as Python shows it, or with
    its backslashes and control characters escaped as the library's refusals show them."""
    return name in message or repr(name) in message or repr(name)[1:-1] in message


def test_what_inscribe_accepts_comes_back_and_what_it_refuses_leaves_the_old_file(tmp_path):
    rng = random.Random(SEED)
    outcomes = {"accepted": 0, "refused": 0}
    for index in range(CASES):
        case = Case(rng, index)
        path = str(tmp_path / f"c{index}.{case.kind}")
        inscribe(frames_of(case.kind, case.frames), path)
        old = Path(path).read_bytes()
        buffer = glean(path)
        case.apply(buffer)
        try:
            inscribe(buffer, path)
        except (TypeError, ValueError) as refusal:
            message = str(refusal)
            assert not case.surely_stored(), (case, message)
            assert any(named_in(name, message) for name in case.names()), (case, message)
            assert Path(path).read_bytes() == old, case
            outcomes["refused"] += 1
            continue
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            check_gleaned(case, glean(path))
        check_imported(case, brindle_probe.imported_contents(path))
        outcomes["accepted"] += 1
    assert not [p.name for p in tmp_path.iterdir() if p.name.startswith(".")], "no part file is left"
    assert outcomes["accepted"] and outcomes["refused"], outcomes


CORPORA = Path(__file__).resolve().parents[2] / "fuzz" / "corpora"

# Names that describe the file read, which a read sets anew for the file it reads (the pack type
# follows compress, the version and the mark of the plane table the layout written), and the
# version tag that inscribe sets.
READ_DESCRIPTIONS = {"LoadFile", "_Header_PackType", "_Header_MinimalVersion", "_Header_FrameTable",
                     "_brindleVersion"}

# Files whose content their own file type cannot hold, and what inscribe says of them.
REFUSED_ROUND_TRIPS = {
    "rgb.im7": "frame 0 has no component PIXEL: glean left it out, as its elements (RGB colours) have no array form, "
               "and the Python layer does not carry such a frame (an RGB frame): read and write the file with the C++ "
               "library (ImportBuffer, ExportBuffer), or take the frame out of buffer.frames to write the others",
    "frame-sizes.im7": "Can't export frame 1 to IM7: its size 1 x 4 x 2 differs from frame 0's 3 x 2 x 1.",
    "components.img": "Can't export the component \"#0#\" of frame 0 to IMG: the older buffer files hold no typed "
                      "scalars.",
    "im7-content.img": "Can't export the attribute \"Acq.Time\" of frame 0 to IMG: the older buffer files hold arrays "
                       "of one row of float, int or unsigned short values only.",
    "reserved-names.img": "Can't export the buffer attribute \"Doubles\" to IMG: the older buffer files hold arrays "
                          "of one row of float, int or unsigned short values only.",
}


# Files with disabled vectors of a choice other than 0, which inscribe writes in the plane table.
PLANE_TABLE_ROUND_TRIPS = {"plane-vectors-four.vc7", "plane-vectors4.im7"}


def corpus_files():
    seen = set()
    for folder in ("im7", "old_formats", "buffer_lib"):
        for path in sorted((CORPORA / folder).iterdir()):
            if path.read_bytes() not in seen:
                seen.add(path.read_bytes())
                yield path


def same_value(read, first):
    if isinstance(first, np.ndarray):
        return same_array(read, first)
    return type(read) is type(first) and read == first


def differences(first, second):
    """What of the first read the second gives otherwise: attributes, frames, scales and the
    components with their planes and scales (the states of vectors among them). What the second
    read adds (a reader's own attributes, the MASK of inscribe) is no difference."""
    found = []

    def attributes(where, a, b):
        for name in sorted(a):
            if name not in READ_DESCRIPTIONS and (name not in b or not same_value(b[name], a[name])):
                found.append(f"{where}{name!r}: {a[name]!r} -> {b.get(name, '<none>')!r}"[:200])

    attributes("", first.attributes, second.attributes)
    if len(first.frames) != len(second.frames):
        return found + [f"{len(first.frames)} frames -> {len(second.frames)}"]
    for f, (a, b) in enumerate(zip(first.frames, second.frames)):
        attributes(f"frame {f} ", a.attributes, b.attributes)
        for name, component in a.components.items():
            if name not in b.components:
                found.append(f"frame {f} component {name} lost")
            elif component.scale != b.components[name].scale or not all(
                    same_array(q, p) for p, q in zip(component.planes, b.components[name].planes)):
                found.append(f"frame {f} component {name} differs")
        if (a.scales.x, a.scales.y, a.scales.z, a.scales.i) != (b.scales.x, b.scales.y, b.scales.z, b.scales.i):
            found.append(f"frame {f} scales differ")
    return found


@pytest.mark.parametrize("source", list(corpus_files()), ids=lambda p: f"{p.parent.name}/{p.name}")
def test_a_file_comes_back_from_glean_inscribe_and_glean_as_the_first_glean_gave_it(tmp_path, source):
    path = tmp_path / source.name
    shutil.copyfile(source, path)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            first = glean(str(path))
        except RuntimeError:
            pytest.skip("a file the readers refuse")
        old = path.read_bytes()
        try:
            inscribe(first, str(path))
        except (TypeError, ValueError) as refusal:
            assert str(refusal) == REFUSED_ROUND_TRIPS.get(source.name), source.name
            assert path.read_bytes() == old
            return
        assert source.name not in REFUSED_ROUND_TRIPS
        second = glean(str(path))
    assert differences(first, second) == []
    # Only the states that the single data block does not hold take the plane table.
    assert (second.attributes.get("_Header_FrameTable") == "1") == (source.name in PLANE_TABLE_ROUND_TRIPS)


# The roads that the generator above leaves out: states of vectors, the names that a read sets
# anew, typed-scalar names, conversions to the older files and what the Python layer does not
# carry. Each case is written over an old file: accepted, it comes back whole from glean and from
# the library's import; refused, it leaves the old file byte for byte and the message names it.

def choices_buffer(choices):
    """A buffer of one frame of a 2-component vector with the number of choices given."""
    components = {f"{axis}{c}": Component([np.full((1, 1), c + 0.5, np.float32)])
                  for c in range(choices) for axis in "UV"}
    components["ACTIVE_CHOICE"] = Component([np.zeros((1, 1), np.int32)])
    components["ENABLED"] = Component([np.ones((1, 1), np.uint8)])
    return Buffer([VectorFrame(components, choices=choices)], {})


def four_choice_buffer(enabled, choice, attributes=None, **typed_scalars):
    """A buffer of one frame of two 2-component vectors of four choices in one row, with the
    buffer attributes and the typed scalars given (name -> Component)."""
    components = {f"{axis}{c}": Component([np.full((1, 2), c + 0.5, np.float32)]) for c in range(4) for axis in "UV"}
    components["ACTIVE_CHOICE"] = Component([np.array([choice], np.int32)])
    components["ENABLED"] = Component([np.array([enabled], np.uint8)])
    components["MASK"] = Component([np.ones((1, 2), np.uint8)])
    components.update({f"TS:{name}": component for name, component in typed_scalars.items()})
    return Buffer([VectorFrame(components, choices=4)], dict(attributes or {}))


def one_choice_buffer(enabled, choice, u, three=False):
    """A buffer of one frame of two vectors of one choice in one row: the first in the state given
    with U0 u and its other components 0, the second enabled and (1, 2[, 3])."""
    components = {"U0": Component([np.array([[u, 1]], np.float32)]),
                  "V0": Component([np.array([[0, 2]], np.float32)]),
                  "ACTIVE_CHOICE": Component([np.array([[choice, 0]], np.int32)]),
                  "ENABLED": Component([np.array([[enabled, 1]], np.uint8)]),
                  "MASK": Component([np.ones((1, 2), np.uint8)])}
    if three:
        components["W0"] = Component([np.array([[0, 3]], np.float32)])
    return Buffer([VectorFrame(components, choices=1)], {})


def with_first_vector_disabled(buffer):
    """The buffer with the first vector of frame 0 disabled, its values kept."""
    buffer.frames[0].components["ENABLED"][0][0, 0] = 0
    return buffer


ONE_CHOICE_HELD = "column 0, row 0, plane 0 is disabled and holds a component other than 0"
ONE_CHOICE_NO_CHOICE = "and a file holds no active choice of one-choice vectors"

# The states of a disabled vector with a choice other than 0 and of an enabled one beyond the
# choices, which only the plane table holds.
DISABLED_WITH_A_CHOICE = ([0, 1], [3, 2])
BEYOND_THE_CHOICES = ([1, 1], [-2, 0])


def in_plane_table(read, enabled, choice):
    """Whether glean gives the states back from a file in the plane-table layout."""
    return (vector_states(read) == [([enabled], [choice])] and read.attributes["_Header_FrameTable"] == "1"
            and read.attributes["_Header_MinimalVersion"] == "10.2")


def read_buffer(path, **change):
    """The buffer that glean reads of the file at path, with buffer attributes changed."""
    buffer = glean(path)
    buffer.attributes.update(change)
    return buffer


def corpus_buffer(name, path):
    """The buffer that glean reads of a corpus file, copied to path."""
    shutil.copyfile(CORPORA / name, path)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return glean(str(path))


def without_acquisition_times(buffer):
    for frame in buffer.frames:
        del frame.attributes["Acq.Time"]
    return buffer


def vector_states(buffer):
    return [(frame.components["ENABLED"][0].tolist(), frame.components["ACTIVE_CHOICE"][0].tolist())
            for frame in buffer.frames]


OLD_VECTORS = np.zeros((1, 2), vec2c)

# (id, suffix of the file, the input given the folder, and either the check of what glean gives
# back or the refusal: error type and what the message holds).
LAST_ROADS = [
    *((f"{what} in the plane table", "vc7", lambda d, states=states: four_choice_buffer(*states),
       lambda read, states=states: in_plane_table(read, *states), None)
      for what, states in [("disabled vector with a choice", DISABLED_WITH_A_CHOICE),
                           ("enabled vector beyond the choices", BEYOND_THE_CHOICES)]),
    ("disabled vector with a choice in the older vector file", "vec",
     lambda d: four_choice_buffer(*DISABLED_WITH_A_CHOICE), None,
     (ValueError, ["frame 0", "column 0, row 0, plane 0", "disabled with the active choice 3",
                   "write it to a VC7 file in the plane-table layout"])),
    ("a caller's version beside the plane table", "vc7",
     lambda d: four_choice_buffer(*DISABLED_WITH_A_CHOICE, {"_Header_MinimalVersion": "0.0"}), None,
     (ValueError, ['"_Header_MinimalVersion"', '"10.2"'])),
    ("a caller's mark of the plane table", "vc7",
     lambda d: four_choice_buffer(*DISABLED_WITH_A_CHOICE, {"_Header_FrameTable": "0"}), None,
     (ValueError, ['"_Header_FrameTable"', "plane-table layout", '"1"'])),
    ("the values that the read of the plane table gives", "vc7",
     lambda d: four_choice_buffer(*DISABLED_WITH_A_CHOICE,
                                  {"_Header_FrameTable": "1", "_Header_MinimalVersion": "10.2"}),
     lambda read: in_plane_table(read, *DISABLED_WITH_A_CHOICE), None),
    ("a typed scalar of bytes beside the plane table", "vc7",
     lambda d: four_choice_buffer(*DISABLED_WITH_A_CHOICE, u=Component([np.ones((1, 2), np.uint8)])), None,
     (ValueError, ["typed scalar with name u", "unsupported data type"])),
    ("a typed-scalar unit beyond Latin-1 beside the plane table", "vc7",
     lambda d: four_choice_buffer(*DISABLED_WITH_A_CHOICE,
                                  f=Component([np.ones((1, 2), np.float32)], Scale(2, 0, "µm →"))), None,
     (ValueError, ["TS:f", "plane-table layout", "Latin-1", '"µm →"'])),
    # The states that the single data block holds stay there, where a caller's mark comes back.
    ("enabled vectors without and beyond the four choices in the single data block", "vc7",
     lambda d: four_choice_buffer([1, 0], [-1, 0], {"_Header_FrameTable": "0"}),
     lambda read: vector_states(read) == [([[1, 0]], [[-1, 0]])] and read.attributes["_Header_FrameTable"] == "0",
     None),
    ("the same in the older vector file", "vec", lambda d: four_choice_buffer([1, 1], [-1, 999999]),
     lambda read: vector_states(read) == [([[1, 1]], [[-1, 999999]])], None),
    ("an enabled vector without a choice from a file", "vc7", lambda d: corpus_buffer("im7/vector1.vc7", d / "v.vc7"),
     lambda read: vector_states(read) == [([[0, 1], [1, 1]], [[0, -1], [0, 0]])], None),
    # No file holds the active choice of one-choice vectors, nor the older vector file their enabled flags.
    *((f"a one-choice {what} to {suffix}", suffix, lambda d, state=state: one_choice_buffer(*state), None,
       (ValueError, ["frame 0", f"column 0, row 0, plane 0 is {held} with the active choice {state[1]}",
                     ONE_CHOICE_NO_CHOICE, "give it that"]))
      for what, state, held in [("vector with the choice 1", (1, 1, 1.5), "enabled"),
                                ("vector without a choice", (1, -1, 1.5), "enabled"),
                                ("disabled vector with the choice 3", (0, 3, 0.0), "disabled")]
      for suffix in ("vc7", "vec")),
    *((f"a disabled one-choice vector of {n} components holding one to the older vector file", "vec",
       lambda d, three=three: one_choice_buffer(0, 0, 1.5, three), None,
       (ValueError, ["frame 0", ONE_CHOICE_HELD, "write it to a VC7 file"])) for n, three in [(2, False), (3, True)]),
    ("a disabled one-choice vector holding a component", "vc7", lambda d: one_choice_buffer(0, 0, 1.5),
     lambda read: (vector_states(read) == [([[0, 1]], [[0, 0]])]
                   and read.frames[0].components["U0"][0].tolist() == [[1.5, 1.0]]), None),
    ("a disabled one-choice vector of a VC7 file holding a component to the older vector file", "vec",
     lambda d: with_first_vector_disabled(without_acquisition_times(corpus_buffer("im7/vector2.vc7", d / "t.vc7"))),
     None, (ValueError, ["frame 0", ONE_CHOICE_HELD, "write it to a VC7 file"])),
    *((f"vectors of {choices} choices to {suffix}", suffix, lambda d, choices=choices: choices_buffer(choices),
       None, (ValueError, [f"vector fields with {choices} choices to {suffix.upper()}", "one or four choices",
                           "fewer come back as four" if choices < 4 else "past the fourth"]))
      for choices in (2, 3, 6) for suffix in ("vc7", "vec")),
    ("a caller's LoadFile", "im7", lambda d: read_buffer(d / "old.im7", LoadFile="my note"), None,
     (ValueError, ['"LoadFile"', "path of the file read"])),
    ("a caller's pack type", "im7", lambda d: read_buffer(d / "old.im7", _Header_PackType="7"), None,
     (ValueError, ['"_Header_PackType"', "pack type", '"2"'])),
    ("a caller's version", "im7", lambda d: read_buffer(d / "old.im7", _Header_MinimalVersion="99"), None,
     (ValueError, ['"_Header_MinimalVersion"', '"0.0"'])),
    ("a caller's package version", "im7", lambda d: read_buffer(d / "old.im7", _brindleVersion="mine"), None,
     (ValueError, ['"_brindleVersion"', __version__])),
    ("a caller's pack type of the older file", "dez", lambda d: read_buffer(d / "old.dez", _Header_PackType="0"), None,
     (ValueError, ['"_Header_PackType"', '"1"'])),
    ("the values that the read gives", "im7",
     lambda d: read_buffer(d / "old.im7", LoadFile=str(d / "new.im7"), _Header_PackType="2",
                           _Header_MinimalVersion="0.0", _brindleVersion=__version__),
     lambda read: all(read.attributes[name] == value for name, value in [
         ("_Header_PackType", "2"), ("_Header_MinimalVersion", "0.0"), ("_brindleVersion", __version__)]), None),
    ("a version that the older file gives back", "img",
     lambda d: without_acquisition_times(read_buffer(d / "old.im7", _Header_MinimalVersion="99")),
     lambda read: read.attributes["_Header_MinimalVersion"] == "99", None),
    ("a typed-scalar name with NUL", "im7",
     lambda d: Buffer([ImageFrame({"PIXEL": Component([np.zeros((1, 2), np.uint16)]),
                                   "TS:a\0b": Component([np.zeros((1, 2), np.float32)])})], {}), None,
     (ValueError, ['"TS:a\\x00b"', "NUL"])),
    ("an RGB matrix numbered past the frames", "im7", lambda d: read_buffer(d / "old.im7", Frame_RGB_MATRIX12="1"),
     None, (ValueError, ['"Frame_RGB_MATRIX12"', "set library"])),
    *((f"acquisition times to {suffix}", suffix,
       lambda d: corpus_buffer("buffer_lib/u16-3x5x1x2-pack0.im7", d / "t.im7"), None,
       (ValueError, ['"Acq.Time" of frame 0', "a read of IM7 and VC7 files makes", "delete it"]))
      for suffix in ("img", "dez")),
    ("acquisition times to vec", "vec", lambda d: corpus_buffer("im7/vector2.vc7", d / "t.vc7"), None,
     (ValueError, ['"Acq.Time" of frame 0', "delete it"])),
    ("the rest without them", "dez",
     lambda d: without_acquisition_times(corpus_buffer("buffer_lib/u16-3x5x1x2-pack0.im7", d / "t.im7")),
     lambda read: len(read) == 2 and "Acq.Time" not in read.frames[1].attributes, None),
    ("a global typed scalar", "im7", lambda d: glean_global_typed_scalar(d), None,
     (TypeError, ["'TS:volume' is None", "does not carry", "delete it"])),
    ("an RGB frame", "im7", lambda d: corpus_buffer("buffer_lib/rgb.im7", d / "rgb.im7"), None,
     (ValueError, ["frame 0 has no component PIXEL", "RGB", "C++ library"])),
    ("a typed scalar of another element type", "im7",
     lambda d: Buffer([ImageFrame({"PIXEL": Component([np.zeros((1, 2), np.uint16)]),
                                   "TS:x": Component([np.zeros((1, 2), np.int8)])})], {}), None,
     (TypeError, ["TS:x", "int8 is none of uint8, float64, float32, int32, uint32 or uint16"])),
    ("a frame text whose stored name no read gives back", "im7",
     lambda d: Buffer([ImageFrame({"PIXEL": Component([np.zeros((1, 2), np.uint16)])},
                                  attributes={"Component13": "x"})], {}), None,
     (ValueError, ['"Component130"', "a file of 1 frame,", "instruction"])),
    ("a name with a control character", "im7", lambda d: read_buffer(d / "old.im7", **{"Ga\x01in0": "x"}), None,
     (ValueError, ['"Ga\\x01in0"', "1 frame reads back"])),
]


def glean_global_typed_scalar(folder):
    brindle_probe.global_typed_scalar_file(folder / "volume.im7", "TS:volume")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return glean(str(folder / "volume.im7"))


@pytest.mark.parametrize("suffix, make, back, refusal", [case[1:] for case in LAST_ROADS],
                         ids=[case[0] for case in LAST_ROADS])
def test_the_last_roads_give_back_what_they_take_or_refuse_it_naming_it(tmp_path, suffix, make, back, refusal):
    for old in ("old.im7", "old.dez"):
        inscribe(np.zeros((1, 2), np.uint16), str(tmp_path / old))
    path = tmp_path / f"new.{suffix}"
    inscribe(OLD_VECTORS if suffix in ("vc7", "vec") else np.zeros((1, 2), np.uint16), str(path))
    old_bytes = path.read_bytes()
    given = make(tmp_path)
    if refusal:
        error, named = refusal
        with pytest.raises(error) as raised:
            inscribe(given, str(path))
        assert all(part in str(raised.value) for part in named), str(raised.value)
        assert path.read_bytes() == old_bytes
        return
    inscribe(given, str(path))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        read = glean(str(path))
    assert back(read)
    # The library's import gives what glean gives.
    imported = brindle_probe.imported_contents(str(path))
    for name, value in read.attributes.items():
        if isinstance(value, str):
            assert imported["attributes"][name.encode("utf-8")] == ("text", value), name
