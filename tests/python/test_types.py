"""The package's Python objects and the checks of what is written as a buffer file."""

import copy
import pickle
import re
from pathlib import Path

import numpy as np
import pytest

import brindle
from brindle.types.buffer import Buffer
from brindle.types.component import Component, Components
from brindle.types.frame import ImageFrame, VectorFrame, vec2c, vec3c
from brindle.types.particles import particle_t, particle_with_track_t, scalar_with_track_t
from brindle.types.scale import FrameScales, Scale
from brindle.validate.validate_array import validate_array, validate_array_list
from brindle.validate.validate_buffer import validate_buffer


def planes(depth=2, shape=(3, 4), dtype=np.uint16):
    return [np.zeros(shape, dtype) for _ in range(depth)]


def image_frame(depth=2, shape=(3, 4), dtype=np.uint16):
    return ImageFrame(
        {"PIXEL": Component(planes(depth, shape, dtype)), "MASK": Component(planes(depth, shape, np.uint8))}
    )


def vector_frame(names=("U0", "V0"), depth=1, shape=(3, 4), choices=1, grid=(8, 8, 1)):
    return VectorFrame(
        {name: Component(planes(depth, shape, np.float32)) for name in names},
        FrameScales(),
        {},
        grid,
        choices,
    )


def test_version_is_the_project_version():
    project = (Path(__file__).resolve().parents[2] / "CMakeLists.txt").read_text()
    assert re.search(r"project\(brindle VERSION (\S+)", project).group(1) == brindle.__version__


def test_frames_take_their_size_from_the_principal_component():
    image = image_frame(depth=3, shape=(5, 7))
    vector = vector_frame(("U0", "V0", "W0"), depth=2, shape=(6, 8), choices=4)
    assert (image.type_id, len(image), image.shape) == ("ImageFrame", 3, (5, 7))
    assert (vector.type_id, len(vector), vector.shape, vector.is_3c) == ("VectorFrame", 2, (6, 8), True)
    assert (vector.grid, vector.choices) == ((8, 8, 1), 4)
    assert not vector_frame().is_3c


def test_a_missing_component_names_the_components_there_are():
    frame = image_frame(depth=1, shape=(2, 3))
    frame.components["MASK"] = Component(planes())
    with pytest.raises(KeyError) as raised:
        frame.components["PIXELS"]
    assert raised.value.args == ("no component 'PIXELS'; the components are 'PIXEL', 'MASK'",)
    with pytest.raises(KeyError) as raised:
        ImageFrame({}).shape
    assert raised.value.args == ("no component 'PIXEL'; the components are none",)
    assert frame.components.get("PIXELS") is None and "PIXELS" not in frame.components


def test_frames_keep_what_the_reader_gives_them_by_position():
    components, scales, attributes = Components(PIXEL=Component(planes())), FrameScales(i=Scale(2.0)), {"a": "b"}
    frame = ImageFrame(components, scales, attributes)
    assert (frame.components, frame.scales, frame.attributes) == (components, scales, attributes)
    assert frame.components["PIXEL"][1] is components["PIXEL"].planes[1]
    buffer = Buffer([frame], {"x": "y"})
    assert (len(buffer), buffer[0], buffer.attributes) == (1, frame, {"x": "y"})


def test_a_subclass_of_an_image_frame_is_still_written_as_image():
    class Special(ImageFrame):
        pass

    assert Special({"PIXEL": Component(planes())}).type_id == "ImageFrame"


def test_vector_element_types_have_fields_u_v_and_w():
    assert (vec2c.names, vec3c.names, len(vec2c), len(vec3c)) == (("u", "v"), ("u", "v", "w"), 2, 3)


F4, U8 = np.float32, np.uint64
RECORD_TYPES = {"vec2c": (vec2c, [("u", F4), ("v", F4)]),
                "vec3c": (vec3c, [("u", F4), ("v", F4), ("w", F4)]),
                "particle_t": (particle_t, [("x", F4), ("y", F4), ("z", F4), ("intensity", F4)]),
                "particle_with_track_t": (particle_with_track_t, [("track_id", U8), ("particle", particle_t)]),
                "scalar_with_track_t": (scalar_with_track_t, [("track_id", U8), ("value", F4)])}


@pytest.mark.parametrize("record, fields", RECORD_TYPES.values(), ids=RECORD_TYPES.keys())
def test_a_record_type_stands_wherever_numpy_takes_its_dtype(record, fields):
    dtype = np.dtype(fields)
    # Arrays made with it hold the one dtype, however they are made.
    made = [np.zeros(2, record), np.empty((2, 1), record), np.array(np.zeros(1, dtype).tolist(), record),
            np.frombuffer(bytes(dtype.itemsize), record), np.zeros(1, dtype).astype(record),
            np.zeros(4 * dtype.itemsize, np.uint8).view(record), np.ascontiguousarray(np.zeros(1, dtype), record)]
    assert all(array.dtype is np.dtype(record) for array in made)
    assert np.dtype(record) == dtype and np.dtype([("inner", record)])["inner"] == dtype
    # It compares, hashes, prints and answers as its dtype, from either side.
    assert record == dtype and dtype == record and not record != dtype and record != np.dtype(np.float32)
    assert {dtype: "found"}[record] == "found" and {record: "found"}[dtype] == "found"
    assert (str(record), repr(record), len(record), record.names, record.itemsize, record[0], record[record.names[-1]]) \
        == (str(dtype), repr(dtype), len(dtype), dtype.names, dtype.itemsize, dtype[0], dtype[dtype.names[-1]])
    for copied in (copy.deepcopy(record), pickle.loads(pickle.dumps(record))):
        assert copied == record and copied.__doc__ == record.__doc__
    assert pickle.loads(pickle.dumps(made[0])).dtype == record
    with pytest.raises(AttributeError, match="cannot be changed"):
        record.dtype = np.dtype(np.float32)
    assert np.dtype(record) == dtype


ARRAYS_ACCEPTED = {
    f"{np.dtype(t).name} {len(shape)}-D": np.zeros(shape, t)
    for t in (np.uint8, np.uint16, np.int32, np.uint32, np.float32, np.float64)
    for shape in ((2, 3), (4, 2, 3))
}
ARRAYS_ACCEPTED.update(
    {
        "vec2c": np.zeros((2, 3), vec2c),
        "vec3c": np.zeros((2, 2, 3), vec3c),
        "masked": np.ma.masked_array(np.zeros((2, 3)), mask=[[1, 0, 0], [0, 0, 1]]),
        "Fortran order": np.asfortranarray(np.zeros((2, 3), np.uint16)),
    }
)


@pytest.mark.parametrize("array", ARRAYS_ACCEPTED.values(), ids=ARRAYS_ACCEPTED.keys())
def test_writable_arrays_pass(array):
    assert validate_array(array) is array
    assert validate_array_list([array, array.copy()])[0] is array


ARRAYS_REFUSED = {
    "list": ([[1, 2]], TypeError),
    "1-D": (np.zeros(3, np.uint16), ValueError),
    "4-D": (np.zeros((1, 1, 2, 3), np.uint16), ValueError),
    "no rows": (np.zeros((0, 3), np.uint16), ValueError),
    "no planes": (np.zeros((0, 2, 3), np.uint16), ValueError),
    "int64": (np.zeros((2, 3), np.int64), TypeError),
    "bool": (np.zeros((2, 3), bool), TypeError),
    "big-endian float64": (np.zeros((2, 3), ">f8"), TypeError),
    "float64 vectors": (np.zeros((2, 3), [("u", "f8"), ("v", "f8")]), TypeError),
}


@pytest.mark.parametrize("array, error", ARRAYS_REFUSED.values(), ids=ARRAYS_REFUSED.keys())
def test_arrays_that_no_frame_holds_are_refused(array, error):
    with pytest.raises(error):
        validate_array(array)
    with pytest.raises(error):
        validate_array_list([np.zeros((2, 3), np.uint16), array])


LISTS_REFUSED = {
    "tuple": ((np.zeros((2, 3)),), TypeError),
    "empty": ([], ValueError),
    "mixed shapes": ([np.zeros((2, 3)), np.zeros((3, 2))], ValueError),
    "mixed depths": ([np.zeros((2, 3)), np.zeros((2, 2, 3))], ValueError),
    "mixed types": ([np.zeros((2, 3)), np.zeros((2, 3), np.float32)], ValueError),
    # The element type that no frame holds is named, not the difference before it.
    "mixed types, then int64": ([np.zeros((2, 3)), np.zeros((2, 3), np.float32), np.zeros((2, 3), np.int64)],
                                TypeError),
}


@pytest.mark.parametrize("arrays, error", LISTS_REFUSED.values(), ids=LISTS_REFUSED.keys())
def test_lists_that_make_no_buffer_are_refused(arrays, error):
    with pytest.raises(error):
        validate_array_list(arrays)


def test_writable_buffers_pass():
    buffer = Buffer([image_frame(), vector_frame(choices=2), image_frame(shape=(8, 8), dtype=np.float32)], {})
    assert validate_buffer(buffer) is buffer
    assert validate_buffer(Buffer()) is not None


def _without(frame, name):
    del frame.components[name]
    return frame


def _replace_plane(frame, name, plane):
    frame.components[name].planes[0] = plane
    return frame


def _set(thing, name, value):
    setattr(thing, name, value)
    return thing


def _set_scale(frame, axis, value):
    setattr(frame.scales, axis, value)
    return frame


BUFFERS_REFUSED = {
    "no buffer": (lambda: [image_frame()], TypeError),
    "attributes without items": (lambda: Buffer([], ["a"]), TypeError),
    "frame of another kind": (lambda: Buffer([np.zeros((2, 3))]), TypeError),
    "image without PIXEL": (lambda: Buffer([_without(image_frame(), "PIXEL")]), ValueError),
    "vector without V0": (lambda: Buffer([_without(vector_frame(), "V0")]), ValueError),
    "no planes": (lambda: Buffer([image_frame(depth=0)]), ValueError),
    "empty planes": (lambda: Buffer([image_frame(shape=(0, 4))]), ValueError),
    "1-D planes": (lambda: Buffer([image_frame(shape=(4,))]), ValueError),
    "component of another depth": (
        lambda: Buffer([ImageFrame({"PIXEL": Component(planes(2)), "MASK": Component(planes(1))})]),
        ValueError,
    ),
    "plane of another shape": (
        lambda: Buffer([_replace_plane(image_frame(), "MASK", np.zeros((4, 3), np.uint8))]),
        ValueError,
    ),
    "plane that is a list": (lambda: Buffer([_replace_plane(image_frame(), "MASK", [[0] * 4] * 3)]), ValueError),
    "int64 planes": (lambda: Buffer([image_frame(dtype=np.int64)]), TypeError),
    "no choices": (lambda: Buffer([vector_frame(choices=0)]), ValueError),
    "component that is a list": (lambda: Buffer([ImageFrame({"PIXEL": planes(1)})]), TypeError),
    "component name that is no text": (
        lambda: Buffer([ImageFrame({"PIXEL": Component(planes(1)), 7: Component(planes(1))})]),
        TypeError,
    ),
    "component scale that is no Scale": (
        lambda: Buffer([ImageFrame({"PIXEL": Component(planes(1), scale=1.0)})]),
        TypeError,
    ),
    "components that are no mapping": (lambda: Buffer([_set(image_frame(), "components", [planes(1)])]), TypeError),
    "frame attributes that are no mapping": (lambda: Buffer([_set(image_frame(), "attributes", ["a"])]), TypeError),
    "frame scales of another type": (lambda: Buffer([_set(image_frame(), "scales", {"x": 1})]), TypeError),
    "frame scale that is no Scale": (lambda: Buffer([_set_scale(image_frame(), "i", None)]), TypeError),
    "frames that are no list": (lambda: _set(Buffer(), "frames", image_frame()), TypeError),
    "vector grid of two spacings": (lambda: Buffer([vector_frame(grid=(1, 2))]), ValueError),
    "vector grid of texts": (lambda: Buffer([vector_frame(grid=("1", "1", "1"))]), ValueError),
}


@pytest.mark.parametrize("make, error", BUFFERS_REFUSED.values(), ids=BUFFERS_REFUSED.keys())
def test_buffers_that_cannot_be_written_are_refused(make, error):
    with pytest.raises(error):
        validate_buffer(make())
