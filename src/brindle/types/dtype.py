"""The numpy element types that a plane of a buffer can hold.

PLANE_TYPES lists each numpy element type with the buffer data type code that stores it:
uint8 1, float64 3, float32 4, int32 5, uint32 6, uint16 7, in the order in which an
element type is matched.
"""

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
    """The buffer data type code of a numpy element type, or None when no plane holds it.

    Parameters
    ----------
    dtype : numpy.dtype or None
        The element type; only native byte order matches.

    Returns
    -------
    int or None
        The code of PLANE_TYPES, or None (also for None).

    Examples
    --------
    >>> import numpy as np
    >>> from brindle.types.dtype import plane_type_code
    >>> plane_type_code(np.dtype(np.uint16)), plane_type_code(np.dtype(np.int16))
    (7, None)
    """
    if dtype is None:  # numpy would compare None equal to float64
        return None
    # Equal element types hash alike: most are found at once; the others, compared in turn.
    try:
        code = _CODES.get(dtype)
    except TypeError:
        code = None
    if code is not None:
        return code
    for candidate, code in PLANE_TYPES:
        if dtype == candidate:
            return code
    return None


_CODES = {dtype: code for dtype, code in PLANE_TYPES}
_DTYPES = {code: dtype for dtype, code in PLANE_TYPES}


def plane_dtype(code):
    """The numpy element type of a buffer data type code, or None.

    Parameters
    ----------
    code : int
        A buffer data type code.

    Returns
    -------
    numpy.dtype or None
        The element type of PLANE_TYPES with that code, or None for a code without an
        array form (0 and 2 among them).

    Examples
    --------
    >>> from brindle.types.dtype import plane_dtype
    >>> plane_dtype(4), plane_dtype(2)
    (dtype('float32'), None)
    """
    return _DTYPES.get(code)
