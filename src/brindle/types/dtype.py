"""The numpy element types that a plane of a buffer can hold."""

import numpy as np

# numpy element type and the buffer data type code that stores it, in the order
# in which an element type is matched (equality, so only native byte order).
PLANE_TYPES = (
    (np.dtype(np.uint8), 1),
    (np.dtype(np.double), 3),
    (np.dtype(np.single), 4),
    (np.dtype(np.int32), 5),
    (np.dtype(np.uint32), 6),
    (np.dtype(np.uint16), 7),
)


def plane_type_code(dtype):
    """The buffer data type code of an element type, or None when no plane holds it."""
    if dtype is None:  # numpy would compare None equal to float64
        return None
    for candidate, code in PLANE_TYPES:
        if dtype == candidate:
            return code
    return None


_DTYPES = {code: dtype for dtype, code in PLANE_TYPES}


def plane_dtype(code):
    """The numpy element type of a buffer data type code, or None."""
    return _DTYPES.get(code)
