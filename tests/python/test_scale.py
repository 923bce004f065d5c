"""Linear scales between brindle.types.scale and the libraries' Mv::LinearScale."""

import math

import pytest

import brindle_probe
from brindle.types.scale import FrameScales, Scale

SCALES = [
    pytest.param(Scale(), id="identity"),
    pytest.param(Scale(0.5, -3.25, "mm", "X"), id="plain"),
    pytest.param(Scale(1e-300, 1e300, "µm", "Länge"), id="extreme and Latin-1"),
    pytest.param(Scale(-2.0, 0.0, "m/s²", "Geschwindigkeit €"), id="beyond Latin-1"),
    pytest.param(Scale(math.inf, -math.inf, "", ""), id="infinite"),
]


@pytest.mark.parametrize("scale", SCALES)
def test_scale_survives_the_library(scale):
    assert brindle_probe.scale_round_trip(scale) == scale


def test_library_scale_holds_the_fields_of_the_python_scale():
    assert brindle_probe.encode_scale_fields(Scale(2, 7, "px", "Y")) == (2.0, 7.0, "px", "Y")


def test_decoded_scale_is_a_new_scale_object():
    scale = Scale(3.0, 1.0, "s", "T")
    decoded = brindle_probe.scale_round_trip(scale)
    assert type(decoded) is Scale and decoded is not scale


def test_any_object_with_the_four_fields_encodes():
    # Callers hand in scale objects of their own kind; only the fields count.
    assert brindle_probe.scale_round_trip(FrameScales(x=Scale(2.0)).x) == Scale(2.0)

    class Like:
        factor, offset, unit, description = "1.5", 2, "m", "d"

    assert brindle_probe.encode_scale_fields(Like()) == (1.5, 2.0, "m", "d")


REFUSED = [
    pytest.param(None, AttributeError, id="no scale"),
    pytest.param(Scale(unit=b"mm"), TypeError, id="bytes unit"),
    pytest.param(Scale(description=3), TypeError, id="number description"),
    pytest.param(Scale(unit=None), TypeError, id="no unit"),
    pytest.param(Scale(factor="x"), ValueError, id="text factor"),
    pytest.param(Scale(offset=None), TypeError, id="missing offset"),
    pytest.param(Scale(unit="\ud800"), UnicodeEncodeError, id="lone surrogate"),
]


@pytest.mark.parametrize("scale, error", REFUSED)
def test_encoding_refuses_objects_that_are_no_scale(scale, error):
    with pytest.raises(error):
        brindle_probe.scale_round_trip(scale)
