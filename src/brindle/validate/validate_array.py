"""Checks of the arrays that are written as the frames of a buffer."""

import numpy as np

from brindle.types.dtype import PLANE_TYPES, plane_type_code
from brindle.types.frame import vec2c, vec3c

# The element types of planes, by the names that the refusals give them.
PLANE_ELEMENT_TYPES = tuple((str(dtype), dtype) for dtype, _ in PLANE_TYPES)


def byte_order_refusal(dtype, held):
    """Why the element type is none of held ((name, numpy.dtype) pairs) where it is one of them
    in the other byte order: that the byte order is the cause, and how to convert; else None."""
    if dtype.byteorder in "=|" or not any(dtype.newbyteorder("=") == other for _, other in held):
        return None
    order = "big" if dtype.byteorder == ">" else "little"
    return (f"element type {dtype} is {dtype.newbyteorder('=')} in {order}-endian byte order, and files are "
            "written from elements in the machine's byte order: convert the array with "
            "astype(array.dtype.newbyteorder('='))")


def element_type_refusal(dtype, held):
    """Why the element type is none of held ((name, numpy.dtype) pairs): its byte order, or
    which they are."""
    names = [name for name, _ in held]
    listed = f"{', '.join(names[:-1])} or {names[-1]}"
    return byte_order_refusal(dtype, held) or f"element type {dtype} is none of {listed}"


def validate_array(array):
    """Raises unless the array can be written as one frame: 2-D or 3-D (planes first),
    not empty, of a vector element type or one that a plane holds."""
    if not isinstance(array, np.ndarray):
        raise TypeError(f"expected np.ndarray, got {type(array).__name__}")
    if array.ndim not in (2, 3):
        raise ValueError(f"expected a 2-D or 3-D array, got {array.ndim} dimensions")
    if 0 in array.shape:
        raise ValueError(f"array of shape {array.shape} has no elements")
    if plane_type_code(array.dtype) is None and array.dtype != vec2c and array.dtype != vec3c:
        why = element_type_refusal(array.dtype, PLANE_ELEMENT_TYPES + (("vec2c", vec2c), ("vec3c", vec3c)))
        raise TypeError(f"arrays of element type {array.dtype} can't be written: {why}")
    return array


def validate_array_list(arrays):
    """Raises unless the list holds at least one array and every array can be written
    as a frame of the same shape and element type as the first (the export writes the
    frames of a file with one size and element type)."""
    if not isinstance(arrays, list):
        raise TypeError(f"expected list[np.ndarray], got {type(arrays).__name__}")
    if not arrays:
        raise ValueError("expected at least one array")
    first = validate_array(arrays[0])
    # An array of the first one's shape and element type passes as the first did; every other is
    # checked on its own, and the first of them that differs is refused once all pass.
    differing = None
    for index, array in enumerate(arrays):
        if isinstance(array, np.ndarray) and array.shape == first.shape and array.dtype == first.dtype:
            continue
        validate_array(array)
        if differing is None:
            differing = index
    if differing is not None:
        array = arrays[differing]
        raise ValueError(
            f"array {differing} has shape {array.shape} and element type {array.dtype}, "
            f"array 0 has shape {first.shape} and element type {first.dtype}"
        )
    return arrays
