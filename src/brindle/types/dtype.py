"""The numpy element types that a plane of a buffer can hold, and record types that say what
their fields mean.

PLANE_TYPES lists each numpy element type with the buffer data type code that stores it:
uint8 1, float64 3, float32 4, int32 5, uint32 6, uint16 7, in the order in which an
element type is matched. RecordType is a numpy record type with a help text of its own, the
form of the record types of brindle.types.frame and brindle.types.particles.
"""

import numpy as np


class RecordType:
    """A numpy record type (structured dtype) with a help text of its own, which help() shows.

    numpy takes it wherever it takes a dtype: it reads the record type from the attribute
    ``dtype``, so arrays made with it hold that very dtype. It compares and hashes as that
    dtype, and ``len()``, fields by name or index, ``str()``, ``repr()`` and every attribute
    of the dtype (``names``, ``fields``, ``itemsize``, ...) are the dtype's. It cannot be
    changed. ``numpy.dtype(record)`` gives the dtype itself.

    Parameters
    ----------
    name : str
        The name that help() shows it under.
    fields : list of (str, dtype-like) or numpy.dtype
        The fields, as numpy.dtype takes them.
    doc : str
        The help text: what each field means, with an example.

    Examples
    --------
    >>> import numpy as np
    >>> from brindle.types.dtype import RecordType
    >>> pair = RecordType("pair", [("a", np.int16), ("b", np.int16)], "Two 16-bit integers.")
    >>> values = np.zeros(2, pair)
    >>> values.dtype is np.dtype(pair), values.dtype == pair, pair.names, pair.itemsize
    (True, True, ('a', 'b'), 4)
    """

    def __init__(self, name, fields, doc):
        object.__setattr__(self, "dtype", np.dtype(fields))
        object.__setattr__(self, "__name__", name)
        object.__setattr__(self, "__doc__", doc)

    def __getattr__(self, name):
        return getattr(self.dtype, name)

    def __setattr__(self, name, value):
        raise AttributeError(f"the record type {self.__name__} cannot be changed")

    def __delattr__(self, name):
        raise AttributeError(f"the record type {self.__name__} cannot be changed")

    def __eq__(self, other):
        return self.dtype == other

    def __ne__(self, other):
        return self.dtype != other

    def __hash__(self):
        return hash(self.dtype)

    def __len__(self):
        return len(self.dtype)

    def __getitem__(self, key):
        return self.dtype[key]

    def __repr__(self):
        return repr(self.dtype)

    def __str__(self):
        return str(self.dtype)

    def __reduce__(self):
        return RecordType, (self.__name__, self.dtype, self.__doc__)


class _Table(tuple):
    # A tuple that help() shows with a help text of its own, kept in the instance.
    pass


# numpy element type and the buffer data type code that stores it, in the order
# in which an element type is matched (equality, so only native byte order).
PLANE_TYPES = _Table((
    (np.dtype(np.uint8), 1),
    (np.dtype(np.double), 3),
    (np.dtype(np.single), 4),
    (np.dtype(np.int32), 5),
    (np.dtype(np.uint32), 6),
    (np.dtype(np.uint16), 7),
))
PLANE_TYPES.__name__ = "PLANE_TYPES"
PLANE_TYPES.__doc__ = """The numpy element types that a plane holds, each with the buffer data type code that stores it.

A tuple of pairs (numpy.dtype, int), in the order in which an element type is matched: uint8 1,
float64 3, float32 4, int32 5, uint32 6, uint16 7. An element type matches by equality, so only
in the machine's byte order; inscribe writes arrays of these as image frames (and arrays of
vec2c or vec3c as vector frames) and refuses any other element type.

Examples
--------
>>> import numpy as np
>>> from brindle.types.dtype import PLANE_TYPES
>>> PLANE_TYPES[0], dict(PLANE_TYPES)[np.dtype(np.uint16)]
((dtype('uint8'), 1), 7)
"""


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
