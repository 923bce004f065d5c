"""Two-dimensional arrays and the typed planes of the buffer model, through the
plane module's native functions."""

import numpy as np
import pytest

import brindle_probe

# numpy element type and the data type code of the plane that holds it.
PLANE_TYPES = [
    (np.uint8, 1),
    (np.float64, 3),
    (np.float32, 4),
    (np.int32, 5),
    (np.uint32, 6),
    (np.uint16, 7),
]


def sample(dtype, shape):
    """Distinct values that use the type's range, negative ones where it has them."""
    values = np.arange(np.prod(shape), dtype=np.int64).reshape(shape)
    if np.issubdtype(dtype, np.floating):
        return (values * -1.25 + 0.5).astype(dtype)
    info = np.iinfo(dtype)
    return (info.max - values * 7919 % (info.max - info.min)).astype(dtype)


@pytest.mark.parametrize("dtype, code", PLANE_TYPES, ids=[np.dtype(t).name for t, _ in PLANE_TYPES])
def test_array_becomes_plane_of_its_type_and_back(dtype, code):
    array = sample(dtype, (3, 5))
    data_type, width, height, raw = brindle_probe.plane_from_array(array, array.itemsize)
    assert (data_type, width, height) == (code, 5, 3)
    assert raw == array.tobytes()
    decoded = brindle_probe.array_from_plane(code, 5, 3, raw)
    assert decoded.dtype == np.dtype(dtype) and decoded.shape == (3, 5)
    np.testing.assert_array_equal(decoded, array)


def test_rows_are_the_plane_height_and_columns_its_width():
    array = sample(np.uint16, (480, 640))
    data_type, width, height, raw = brindle_probe.plane_from_array(array, 2)
    assert (data_type, width, height) == (7, 640, 480)
    plane = np.frombuffer(raw, dtype=np.uint16)
    assert plane[2 * width + 10] == array[2, 10]
    np.testing.assert_array_equal(brindle_probe.array_from_plane(7, 640, 480, raw), array)


LAYOUTS = [
    pytest.param(lambda a: np.asfortranarray(a), id="Fortran order"),
    pytest.param(lambda a: a[:, ::2], id="every second column"),
    pytest.param(lambda a: a[::-1, 1:], id="reversed rows"),
    pytest.param(lambda a: a.T, id="transposed"),
]


@pytest.mark.parametrize("layout", LAYOUTS)
def test_plane_is_row_major_whatever_the_array_layout(layout):
    array = layout(sample(np.float32, (6, 8)))
    _, width, height, raw = brindle_probe.plane_from_array(array, 4)
    assert (width, height) == (array.shape[1], array.shape[0])
    assert raw == np.ascontiguousarray(array).tobytes()


def test_read_only_array_is_copied_into_a_plane():
    array = sample(np.int32, (2, 3))
    array.flags.writeable = False
    assert brindle_probe.plane_from_array(array, 4)[3] == array.tobytes()


def test_array_fills_existing_plane():
    array = sample(np.uint32, (4, 3))
    assert brindle_probe.fill_plane(6, 3, 4, array, 4) == array.tobytes()


def test_decoded_array_is_a_copy_of_the_plane():
    array = sample(np.float64, (3, 4))
    # The probe zeroes and deletes the plane before it returns the array.
    np.testing.assert_array_equal(brindle_probe.array_from_plane(3, 4, 3, array.tobytes()), array)
    assert brindle_probe.plane_after_array_write(3, 4, 3, array.tobytes(), 8) == array.tobytes()


ENCODE_REFUSALS = [
    # (array, owning_encode_plane error, encode_plane error)
    pytest.param(np.zeros((2, 2), np.int64), (NotImplementedError, "can't create plane of type int64"),
                 (NotImplementedError, "can't write buffer of type int64"), id="int64"),
    pytest.param(np.zeros((2, 2), bool), (NotImplementedError, "can't create plane of type bool"),
                 (NotImplementedError, "can't write buffer of type bool"), id="bool"),
    pytest.param(np.zeros((2, 2), ">f8"), (NotImplementedError, "can't create plane of type >f8"),
                 (NotImplementedError, "can't write buffer of type >f8"), id="non-native byte order"),
    pytest.param(np.zeros(4, np.uint8), (ValueError, "need more than 1 value to unpack"),
                 (ValueError, "need more than 1 value to unpack"), id="one dimension"),
    pytest.param(np.zeros((1, 2, 2), np.uint8), (ValueError, "too many values to unpack (expected 2)"),
                 (ValueError, "too many values to unpack (expected 2)"), id="three dimensions"),
    pytest.param(np.zeros((1, 2, 2), np.int64), (ValueError, "too many values to unpack (expected 2)"),
                 (NotImplementedError, "can't write buffer of type int64"), id="shape before type"),
    pytest.param(np.zeros((0, 5), np.uint16), (IndexError, "Out of bounds on buffer access (axis 0)"),
                 (IndexError, "Out of bounds on buffer access (axis 0)"), id="no rows"),
    pytest.param(np.zeros((5, 0), np.uint16), (IndexError, "Out of bounds on buffer access (axis 1)"),
                 (IndexError, "Out of bounds on buffer access (axis 1)"), id="no columns"),
    pytest.param(np.zeros((0, 0), np.uint16), (IndexError, "Out of bounds on buffer access (axis 1)"),
                 (IndexError, "Out of bounds on buffer access (axis 1)"), id="nothing"),
    pytest.param([[1, 2]], (AttributeError, "'list' object has no attribute 'shape'"),
                 (AttributeError, "'list' object has no attribute 'dtype'"), id="no array"),
]


@pytest.mark.parametrize("array, owning_error, filling_error", ENCODE_REFUSALS)
def test_refused_arrays(array, owning_error, filling_error):
    with pytest.raises(owning_error[0]) as raised:
        brindle_probe.plane_from_array(array, 1)
    assert str(raised.value) == owning_error[1]
    with pytest.raises(filling_error[0]) as raised:
        brindle_probe.fill_plane(7, 5, 5, array, 2)
    assert str(raised.value) == filling_error[1]


def test_array_too_large_for_a_plane_overflows():
    huge = np.lib.stride_tricks.as_strided(np.zeros(1, np.uint8), shape=(1, 2**32), strides=(0, 0))
    with pytest.raises(OverflowError):
        brindle_probe.plane_from_array(huge, 1)


@pytest.mark.parametrize("plane_type, width, height", [(7, 3, 4), (5, 4, 3), (7, 4, 2)],
                         ids=["other type", "other size", "fewer rows"])
def test_plane_of_other_type_or_size_is_not_written(plane_type, width, height):
    with pytest.raises(ValueError, match="can't take an array of type uint16 and shape"):
        brindle_probe.fill_plane(plane_type, width, height, np.ones((3, 4), np.uint16), 2)


PLANE_REFUSALS = [
    pytest.param(lambda: brindle_probe.array_from_plane(2, 2, 2), NotImplementedError, "RGB is not supported",
                 id="RGB"),
    pytest.param(lambda: brindle_probe.array_from_bool_plane(2, 2), ValueError, "data type 0 is not supported",
                 id="bool"),
    pytest.param(lambda: brindle_probe.array_from_plane(7, 0, 3), ValueError, "plane of 0 x 3 elements has no array form",
                 id="empty"),
]


@pytest.mark.parametrize("decode, error, message", PLANE_REFUSALS)
def test_planes_without_array_form(decode, error, message):
    with pytest.raises(error) as raised:
        decode()
    assert str(raised.value) == message
