"""Checks of the arrays that are written as the frames of a buffer."""

import numpy as np

from brindle.types.dtype import plane_type_code
from brindle.types.frame import vec2c, vec3c


def validate_array(array):
    """Raises unless the array can be written as one frame: 2-D or 3-D (planes first),
    not empty, of a vector element type or one that a plane holds."""
    if not isinstance(array, np.ndarray):
        raise TypeError(f"expected np.ndarray, got {type(array).__name__}")
    if array.ndim not in (2, 3):
        raise ValueError(f"expected a 2-D or 3-D array, got {array.ndim} dimensions")
    if 0 in array.shape:
        raise ValueError(f"array of shape {array.shape} has no elements")
    if array.dtype != vec2c and array.dtype != vec3c and plane_type_code(array.dtype) is None:
        raise TypeError(f"arrays of element type {array.dtype} can't be written")
    return array


def validate_array_list(arrays):
    """Raises unless the list holds at least one array and every array can be written
    as a frame of the same shape and element type as the first (the export writes the
    frames of a file with one size and element type)."""
    if not isinstance(arrays, list):
        raise TypeError(f"expected list[np.ndarray], got {type(arrays).__name__}")
    if not arrays:
        raise ValueError("expected at least one array")
    for array in arrays:
        validate_array(array)
    first = arrays[0]
    for index, array in enumerate(arrays):
        if array.shape != first.shape or array.dtype != first.dtype:
            raise ValueError(
                f"array {index} has shape {array.shape} and element type {array.dtype}, "
                f"array 0 has shape {first.shape} and element type {first.dtype}"
            )
    return arrays
