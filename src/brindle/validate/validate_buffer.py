"""Checks of the Buffer objects that are written as buffer files."""

from collections.abc import Mapping

import numpy as np

from brindle.types.buffer import Buffer
from brindle.types.component import Component
from brindle.types.dtype import plane_type_code
from brindle.types.frame import ImageFrame, VectorFrame
from brindle.types.scale import FrameScales, Scale
from brindle.validate.validate_array import PLANE_ELEMENT_TYPES, element_type_refusal


def validate_buffer(buffer):
    """Raises unless every frame of the buffer can be written: each has its principal
    components, at least one plane, and every component holds one 2-D plane of the
    frame's shape per z, of an element type that a plane holds. What is malformed is
    named with TypeError or ValueError."""
    if not isinstance(buffer, Buffer):
        raise TypeError(f"expected Buffer, got {type(buffer).__name__}")
    _validate_attributes("buffer attributes", buffer.attributes)
    if not isinstance(buffer.frames, (list, tuple)):
        raise TypeError(f"expected a list of frames, got {type(buffer.frames).__name__}")
    for index, frame in enumerate(buffer.frames):
        _validate_frame(index, frame)
    return buffer


def _left_out_by_glean(components, name):
    """What to do about a component that glean left out of a frame, or an empty text."""
    if name not in getattr(components, "_left_out", {}):
        return ""
    return (f": glean left it out, as its elements ({components._left_out[name]}) have no array form, and the "
            "Python layer does not carry such a frame (an RGB frame): read and write the file with the C++ library "
            "(ImportBuffer, ExportBuffer), or take the frame out of buffer.frames to write the others")


def _validate_attributes(what, attributes):
    if not hasattr(attributes, "items"):
        raise TypeError(f"expected a dict of {what}, got {type(attributes).__name__}")


def _validate_scale(what, scale):
    if not isinstance(scale, Scale):
        raise TypeError(f"{what}: expected Scale, got {type(scale).__name__}")


def _validate_frame(index, frame):
    if isinstance(frame, VectorFrame):
        required = ("U0", "V0")
    elif isinstance(frame, ImageFrame):
        required = ("PIXEL",)
    else:
        raise TypeError(f"frame {index}: expected ImageFrame or VectorFrame, got {type(frame).__name__}")
    _validate_attributes(f"attributes of frame {index}", frame.attributes)
    if not isinstance(frame.scales, FrameScales):
        raise TypeError(f"frame {index}: expected FrameScales, got {type(frame.scales).__name__}")
    for axis in ("x", "y", "z", "i"):
        _validate_scale(f"frame {index}: scale {axis}", getattr(frame.scales, axis))
    if not isinstance(frame.components, Mapping):
        raise TypeError(f"frame {index}: expected a dict of components, got {type(frame.components).__name__}")
    for name, component in frame.components.items():
        if not isinstance(name, str):
            raise TypeError(f"frame {index}: component names are str, got {type(name).__name__}")
        try:
            name.encode("latin-1")
        except UnicodeEncodeError:
            raise ValueError(f"frame {index}: component {name!r} can't be stored: component names, typed scalars' "
                             "among them, are Latin-1 texts") from None
        if not isinstance(component, Component):
            raise TypeError(f"frame {index}: component {name} is no Component, got {type(component).__name__}")
        _validate_scale(f"frame {index}: component {name}", component.scale)
    for name in required:
        if name not in frame.components:
            raise ValueError(f"frame {index} has no component {name}{_left_out_by_glean(frame.components, name)}")
    depth = len(frame)
    if depth == 0:
        raise ValueError(f"frame {index} has no planes")
    first = frame.components[required[0]][0]
    if not isinstance(first, np.ndarray):
        raise TypeError(f"frame {index}: component {required[0]} has a plane that is no array")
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
                raise TypeError(f"frame {index}: component {name} has planes of element type {plane.dtype}: "
                                f"{element_type_refusal(plane.dtype, PLANE_ELEMENT_TYPES)}")
    if isinstance(frame, VectorFrame):
        if not isinstance(frame.choices, int) or frame.choices < 1:
            raise ValueError(f"frame {index} has {frame.choices!r} choices")
        grid = frame.grid
        if (not isinstance(grid, (tuple, list)) or len(grid) != 3
                or not all(isinstance(g, (int, np.integer)) and g >= 0 for g in grid)):
            raise ValueError(f"frame {index} has the vector grid {grid!r}, expected three non-negative integers")


def _unset(scale, frame):
    """Whether an intensity scale of an image frame was left as it came: the identity scale of
    a new frame, or the scale that the file held for a frame that glean read."""
    return scale == Scale() or scale == getattr(frame, "_read_intensity_scale", None)


def written_intensity_scale(frame):
    """The intensity scale that a file holds for an image frame: frame.scales.i, or the scale
    of the component PIXEL where only that one was changed (see _unset); None where both were
    changed and differ, so that either choice would lose one of them."""
    pixel = frame.components["PIXEL"].scale
    intensity = frame.scales.i
    if pixel == intensity or _unset(pixel, frame):
        return intensity
    if _unset(intensity, frame):
        return pixel
    return None


def written_frame_scales(frame):
    """The frame scales that a file holds for an image frame (see written_intensity_scale)."""
    intensity = written_intensity_scale(frame)
    if intensity is None or intensity is frame.scales.i:
        return frame.scales
    return FrameScales(frame.scales.x, frame.scales.y, frame.scales.z, intensity)


def intensity_scale_refusal(buffer):
    """Why a file cannot hold the intensity scales of a validated Buffer's image frames, or
    None: a file holds one intensity scale per frame, so where the scale of the component
    PIXEL and frame.scales.i were both changed, they must be the same."""
    if not isinstance(buffer, Buffer):
        return None
    for index, frame in enumerate(buffer.frames):
        if isinstance(frame, ImageFrame) and written_intensity_scale(frame) is None:
            return (f"frame {index}: the scale of component PIXEL, {frame.components['PIXEL'].scale}, differs from "
                    f"the frame's intensity scale frame.scales.i, {frame.scales.i}; a file holds the intensity "
                    f"scale once, as frame.scales.i: give the component the same scale")
    return None


def written_attributes(buffer):
    """The buffer attributes that a file holds for a validated Buffer: all but those that describe
    the file that glean read it from ("LoadFile", "_Header_PackType" ...) while they hold what
    glean gave, which a read of the new file sets anew for that file."""
    read = getattr(buffer, "_read_descriptions", {})
    return {name: value for name, value in buffer.attributes.items()
            if not (name in read and isinstance(value, str) and value == read[name])}


def version_refusal(attributes, version, file_type):
    """Why a file cannot hold the "_brindleVersion" of the attributes that inscribe writes, or
    None: inscribe sets it to the version of the package that writes the file."""
    if "_brindleVersion" not in attributes or (isinstance(attributes["_brindleVersion"], str)
                                               and attributes["_brindleVersion"] == version):
        return None
    return (f'Can\'t export the buffer attribute "_brindleVersion" to {file_type}: inscribe sets it to the version '
            f'of the package that writes the file, {version}; delete it to write the rest.')
