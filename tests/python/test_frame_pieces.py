"""Components, frame scales and vector grids between library frames and Python objects."""

import warnings

import numpy as np
import pytest

import brindle_probe
from brindle.types.component import Component, Components
from brindle.types.scale import FrameScales, Scale

TYPES = [np.uint8, np.uint16, np.int32, np.uint32, np.float32, np.float64]


def code(dtype):
    return brindle_probe.data_type(dtype)


def pattern(shape, dtype):
    values = np.arange(np.prod(shape)).reshape(shape) * 7 % 251
    return values.astype(dtype)


@pytest.mark.parametrize("dtype", TYPES, ids=[np.dtype(t).name for t in TYPES])
def test_image_components_survive_the_frame(dtype):
    planes = pattern((2, 3, 5), dtype)
    components = Components(
        PIXEL=Component(list(planes), Scale(0.5, 1.0, "counts", "Intensität")),
        MASK=Component([np.eye(3, 5, dtype=np.uint8)] * 2),
    )
    read, _ = brindle_probe.image_frame(code(dtype), 2, 3, 5, components=components)
    assert list(read) == ["PIXEL", "MASK"]
    for name in read:
        assert len(read[name]) == 2
        for written, got in zip(components[name], read[name]):
            assert got.dtype == written.dtype and got.flags.c_contiguous
            np.testing.assert_array_equal(got, written)
    assert read["PIXEL"].scale == Scale(0.5, 1.0, "counts", "Intensität")


def test_new_frame_reads_with_an_all_valid_mask():
    read, _ = brindle_probe.image_frame(code(np.uint16), 3, 2, 4)
    assert read["MASK"][0].dtype == np.uint8
    np.testing.assert_array_equal(np.stack(read["MASK"].planes), np.ones((3, 2, 4), np.uint8))


@pytest.mark.parametrize(
    "given",
    [
        pytest.param(lambda a: np.asfortranarray(a), id="Fortran order"),
        pytest.param(lambda a: np.repeat(a, 2, axis=1)[:, ::2], id="strided"),
        pytest.param(lambda a: a[np.newaxis], id="3-D"),
        pytest.param(lambda a: np.ma.masked_array(a, mask=a > 20), id="masked, data written"),
    ],
)
def test_a_component_array_is_written_in_row_major_order(given):
    array = pattern((4, 6), np.uint16)
    read, _ = brindle_probe.image_frame(code(np.uint16), 1, 4, 6, component=("PIXEL", given(array)))
    np.testing.assert_array_equal(read["PIXEL"][0], array)
    assert read["PIXEL"][0][2, 5] == array[2, 5]


def test_a_missing_component_is_made_with_the_array_type():
    extra = pattern((2, 3, 4), np.int32) - 100
    read, _ = brindle_probe.image_frame(code(np.uint8), 2, 3, 4, component=("Extra ä", extra))
    assert list(read) == ["PIXEL", "MASK", "Extra ä"]
    np.testing.assert_array_equal(np.stack(read["Extra ä"].planes), extra)


def test_vector_values_are_stored_as_single_precision():
    u = np.full((2, 3), 0.1)
    read, _, _ = brindle_probe.vector_frame(False, 1, 2, 3, 1, components={"U0": Component([u])})
    assert read["U0"][0].dtype == np.float32
    np.testing.assert_array_equal(read["U0"][0], u.astype(np.float32))


COMPONENT_REFUSALS = {
    "plane of another size": (("PIXEL", np.zeros((3, 4), np.uint16)), ValueError),
    "one plane too many": (("PIXEL", np.zeros((2, 2, 4), np.uint16)), ValueError),
    "1-D": (("PIXEL", np.zeros(8, np.uint16)), ValueError),
    "floats into integers": (("PIXEL", np.zeros((2, 4))), TypeError),
    "new component of int64": (("Extra", np.zeros((2, 4), np.int64)), TypeError),
    "name beyond Latin-1": (("€", np.zeros((2, 4), np.uint16)), UnicodeEncodeError),
}


@pytest.mark.parametrize("component, error", COMPONENT_REFUSALS.values(), ids=COMPONENT_REFUSALS.keys())
def test_a_component_array_that_does_not_fit_is_refused(component, error):
    with pytest.raises(error):
        brindle_probe.image_frame(code(np.uint16), 1, 2, 4, component=component)


def test_components_without_array_form_are_left_out_with_a_warning():
    with pytest.warns(RuntimeWarning, match="component PIXEL of data type 2 has no array form"):
        read, _ = brindle_probe.image_frame(2, 1, 2, 2)
    assert "PIXEL" not in read


def test_frame_scales_survive_the_frame():
    scales = FrameScales(Scale(0.1, -5, "mm", "X"), Scale(0.2, 5, "mm", "Y"), Scale(3, 0, "mm", "Z"),
                         Scale(2, 100, "m/s", "Geschwindigkeit"))
    _, read = brindle_probe.image_frame(code(np.float32), 1, 2, 2, scales=scales)
    assert read == scales


def test_a_failed_scale_write_leaves_the_frame_scales_unchanged():
    scales = FrameScales(Scale(0.1, -5, "mm", "X"), Scale(0.2), Scale(3), Scale(2))
    failing = FrameScales(Scale(9), Scale(9), Scale(9), Scale(unit=None))
    read, error = brindle_probe.frame_scales_after_failed_write(scales, failing)
    assert isinstance(error, TypeError)
    assert read == scales


@pytest.mark.parametrize("three, names", [(False, ["U0", "V0"]), (True, ["U0", "V0", "W0"])], ids=["2C", "3C"])
def test_vector_frames_read_with_their_components_grid_and_choices(three, names):
    read, grid, choices = brindle_probe.vector_frame(three, 2, 3, 4, 2, grid=(16, 8, 2))
    assert (grid, choices) == ((16, 8, 2), 2)
    assert all(name in read for name in names + ["U1", "V1", "ENABLED", "MASK"])
    assert ("W0" in read) == three
    assert read["U0"][1].shape == (3, 4)


GRID_REFUSALS = {
    "negative": ((-1, 1, 1), OverflowError),
    "beyond 32 bits": ((2**32, 1, 1), OverflowError),
    "two spacings": ((1, 1), ValueError),
    "text": (("1", 1, 1), TypeError),
    "no sequence": (None, TypeError),
}


@pytest.mark.parametrize("grid, error", GRID_REFUSALS.values(), ids=GRID_REFUSALS.keys())
def test_a_grid_that_is_no_three_spacings_is_refused(grid, error):
    with pytest.raises(error):
        brindle_probe.vector_frame(False, 1, 2, 2, 1, grid=grid if grid is not None else 5)
