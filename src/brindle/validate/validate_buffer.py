"""Checks of the Buffer objects that are written as buffer files."""

import numpy as np

from brindle.types.buffer import Buffer
from brindle.types.dtype import plane_type_code
from brindle.types.frame import ImageFrame, VectorFrame


def validate_buffer(buffer):
    """Raises unless every frame of the buffer can be written: each has its principal
    components, at least one plane, and every component holds one 2-D plane of the
    frame's shape per z, of an element type that a plane holds."""
    if not isinstance(buffer, Buffer):
        raise TypeError(f"expected Buffer, got {type(buffer).__name__}")
    if not hasattr(buffer.attributes, "items"):
        raise TypeError(f"expected a dict of buffer attributes, got {type(buffer.attributes).__name__}")
    for index, frame in enumerate(buffer.frames):
        _validate_frame(index, frame)
    return buffer


def _validate_frame(index, frame):
    if isinstance(frame, VectorFrame):
        required = ("U0", "V0")
    elif isinstance(frame, ImageFrame):
        required = ("PIXEL",)
    else:
        raise TypeError(f"frame {index}: expected ImageFrame or VectorFrame, got {type(frame).__name__}")
    for name in required:
        if name not in frame.components:
            raise ValueError(f"frame {index} has no component {name}")
    depth = len(frame)
    if depth == 0:
        raise ValueError(f"frame {index} has no planes")
    shape = frame.shape
    if len(shape) != 2 or 0 in shape:
        raise ValueError(f"frame {index} has planes of shape {shape}")
    for name, component in frame.components.items():
        if len(component) != depth:
            raise ValueError(f"frame {index}: component {name} has {len(component)} planes, expected {depth}")
        for plane in component:
            if not isinstance(plane, np.ndarray) or plane.shape != shape:
                raise ValueError(f"frame {index}: component {name} has a plane that is no array of shape {shape}")
            if plane_type_code(plane.dtype) is None:
                raise TypeError(f"frame {index}: component {name} has planes of element type {plane.dtype}")
    if isinstance(frame, VectorFrame) and (not isinstance(frame.choices, int) or frame.choices < 1):
        raise ValueError(f"frame {index} has {frame.choices!r} choices")
