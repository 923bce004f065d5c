"""numpy element types and the data types of buffer planes."""

import numpy as np
import pytest

import brindle_probe
from brindle.types.frame import vec2c

PLANE_TYPES = [
    (np.uint8, 1),
    (np.float64, 3),
    (np.float32, 4),
    (np.int32, 5),
    (np.uint32, 6),
    (np.uint16, 7),
]


@pytest.mark.parametrize("dtype, code", PLANE_TYPES, ids=[np.dtype(t).name for t, _ in PLANE_TYPES])
def test_plane_element_types_map_to_their_data_type(dtype, code):
    for given in (np.dtype(dtype), dtype, np.dtype(dtype).str):
        assert brindle_probe.data_type(given) == code
        assert brindle_probe.is_convertible(given) == 1


OTHER_TYPES = {
    "bool": np.bool_,
    "int8": np.int8,
    "int16": np.int16,
    "int64": np.int64,
    "uint64": np.uint64,
    "float16": np.float16,
    "complex": np.complex64,
    "big-endian float64": np.dtype(">f8"),
    "vec2c": vec2c,
    "None": None,
    "no type": "no such type",
}


@pytest.mark.parametrize("dtype", OTHER_TYPES.values(), ids=OTHER_TYPES.keys())
def test_other_element_types_have_no_data_type(dtype):
    assert brindle_probe.is_convertible(dtype) == 0
    with pytest.raises(TypeError, match="no plane holds elements of type"):
        brindle_probe.data_type(dtype)
