"""Frames of a buffer: image frames and vector frames."""

import numpy as np

from brindle.types.component import Components
from brindle.types.scale import FrameScales

# Element types of vector arrays: two or three vector components per position.
vec2c = np.dtype([("u", np.float32), ("v", np.float32)])
vec3c = np.dtype([("u", np.float32), ("v", np.float32), ("w", np.float32)])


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
    """A frame of image planes: the component "PIXEL", usually with a "MASK"."""

    type_id = "ImageFrame"
    _principal = "PIXEL"


class VectorFrame(_Frame):
    """A frame of vectors: components "U0", "V0" and, for 3 components, "W0", one set per choice."""

    type_id = "VectorFrame"
    _principal = "U0"

    def __init__(self, components, scales=None, attributes=None, grid=(1, 1, 1), choices=1):
        super().__init__(components, scales, attributes)
        self.grid = tuple(grid)
        self.choices = choices

    @property
    def is_3c(self):
        return "W0" in self.components
