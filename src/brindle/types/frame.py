"""Frames of a buffer: image frames and vector frames.

vec2c and vec3c are the numpy element types of vector arrays: records of the float32
fields "u", "v" (and "w" for three components) per position, which inscribe writes as
vector frames.
"""

import numpy as np

from brindle.types.component import Components
from brindle.types.dtype import RecordType
from brindle.types.scale import FrameScales

_VECTORS = """The vector at one position of a vector array: a numpy record type of {count} float32 fields.

An array of it, of shape (height, width) for one plane or (depth, height, width), is a
vector frame: inscribe writes its fields as the components {components}, every vector
valid ("MASK" and "ENABLED" 1), and glean gives such a frame back as a VectorFrame.

Fields
------
{fields}

Examples
--------
>>> import numpy as np
>>> from brindle.types.frame import {name}
>>> vectors = np.zeros((2, 3), {name})
>>> vectors["u"] = 1.5
>>> vectors.shape, float(vectors[0, 0]["u"]), vectors.dtype == {name}
((2, 3), 1.5, True)
"""

_AXES = (("u", "x, along the columns of a plane"), ("v", "y, along the rows"), ("w", "z, across the planes"))


def _vectors(name, count, components):
    fields = "\n".join(f"{field} : float32\n    The vector's component in {axis}." for field, axis in _AXES[:count])
    return RecordType(name, [(field, np.float32) for field, _ in _AXES[:count]],
                      _VECTORS.format(count=("two", "three")[count - 2], components=components, name=name,
                                      fields=fields))


vec2c = _vectors("vec2c", 2, '"U0" and "V0"')
vec3c = _vectors("vec3c", 3, '"U0", "V0" and "W0"')


class _Frame:
    # The component whose planes give the frame's size.
    _principal = None

    def __init__(self, components, scales=None, attributes=None):
        self.components = Components(components)
        self.scales = FrameScales() if scales is None else scales
        self.attributes = {} if attributes is None else attributes

    def __len__(self):
        """The number of planes (depth)."""
        return len(self.components[self._principal])

    @property
    def shape(self):
        """(height, width) of every plane."""
        return self.components[self._principal][0].shape


class ImageFrame(_Frame):
    """A frame of image planes: the component "PIXEL", usually with a "MASK".

    ``len(frame)`` is the number of planes (the depth) and ``frame.shape`` the (height,
    width) of each, both of "PIXEL". The attribute type_id is "ImageFrame". A frame that
    glean read remembers the intensity scale its file held: of ``scales.i`` and the scale
    of "PIXEL", the one that a program changes is the one that inscribe writes.

    Parameters
    ----------
    components : dict of str to Component
        The components by name, kept as a Components: "PIXEL" holds the pixels, "MASK"
        (uint8, 1 for a valid pixel) which of them are valid; typed scalars are "TS:...".
    scales : FrameScales, optional
        The scales of columns, rows, planes and values (default ``FrameScales()``).
    attributes : dict, optional
        The frame's attributes, name (str) -> value (default ``{}``), of the forms that
        ``Buffer`` takes.

    Examples
    --------
    >>> import numpy as np
    >>> from brindle.types.component import Component
    >>> from brindle.types.frame import ImageFrame
    >>> frame = ImageFrame({"PIXEL": Component([np.zeros((2, 3), np.uint16)] * 4)})
    >>> frame.type_id, len(frame), frame.shape
    ('ImageFrame', 4, (2, 3))
    """

    type_id = "ImageFrame"
    _principal = "PIXEL"


class VectorFrame(_Frame):
    """A frame of vectors: components "U0", "V0" and, for 3 components, "W0", one set per choice.

    ``len(frame)`` is the number of planes and ``frame.shape`` the (height, width) of each,
    both of "U0"; is_3c tells whether the frame has "W0". The attribute type_id is
    "VectorFrame".

    Parameters
    ----------
    components : dict of str to Component
        The components by name, kept as a Components: float32 "U0", "V0" (and "W0"), then
        "U1", "V1", ... for further choices, with "MASK" and "ENABLED" (uint8, 1 for a
        valid vector); a frame read from a file also has "ACTIVE_CHOICE" (int32).
    scales : FrameScales, optional
        The scales of columns, rows, planes and values (default ``FrameScales()``).
    attributes : dict, optional
        The frame's attributes, name (str) -> value (default ``{}``), of the forms that
        ``Buffer`` takes.
    grid : tuple of 3 int, optional
        The spacing (x, y, z) of the vectors in pixels of the image they came from
        (default (1, 1, 1)).
    choices : int, optional
        The number of vector choices per position, at least 1 (default 1).

    Examples
    --------
    >>> import numpy as np
    >>> from brindle.types.component import Component
    >>> from brindle.types.frame import VectorFrame
    >>> planes = {name: Component([np.zeros((2, 3), np.float32)]) for name in ("U0", "V0")}
    >>> frame = VectorFrame(planes, grid=(16, 16, 1))
    >>> frame.type_id, frame.shape, frame.is_3c, frame.choices
    ('VectorFrame', (2, 3), False, 1)
    """

    type_id = "VectorFrame"
    _principal = "U0"

    def __init__(self, components, scales=None, attributes=None, grid=(1, 1, 1), choices=1):
        super().__init__(components, scales, attributes)
        self.grid = tuple(grid)
        self.choices = choices

    @property
    def is_3c(self):
        """Whether the frame holds three vector components ("W0" beside "U0" and "V0")."""
        return "W0" in self.components
