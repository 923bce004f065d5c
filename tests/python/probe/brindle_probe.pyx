# Python entry points onto the native functions of the package's extension
# modules, bound through their capsule tables like any other importer. Every
# library object made here is deleted before the call returns.
from libcpp.string cimport string

from brindle.io.component cimport decode_components, encode_component, encode_components
from brindle.io.errors cimport raise_library_error
from brindle.io.grid cimport decode_grid, encode_grid
from brindle.io.paths cimport sanitize_set_path
from brindle.io.qt cimport from_qstring
from brindle.io.scale cimport decode_frame_scales, decode_scale, encode_frame_scales, encode_scale
from brindle.io.stratum cimport (CreateImageFrame, CreateVectorFrame2C, CreateVectorFrame3C, DT_WORD, E_DataType,
                                 I_Frame, I_FrameImage, I_FrameVector)
from brindle.io.trellis cimport LinearScale
from brindle.io.type_mapper cimport is_convertible_to_norix_type, np_to_norix_type


cdef extern from "throwing.h" namespace "brindle::probe":
    void throw_exception "brindle::probe::throwException" (const string& kind, const string& message) \
        except +raise_library_error


def library_failure(kind, message):
    """Lets a library call end with an exception of the kind named ("pending": with a
    Python KeyError set before the throw; anything unknown: an int)."""
    throw_exception(kind.encode(), message.encode())


def set_path(path):
    return from_qstring(sanitize_set_path(path))


def scale_round_trip(scale):
    return decode_scale(encode_scale(scale))


def encode_scale_fields(scale):
    """The factor, offset, unit and description of the library scale made of scale."""
    cdef LinearScale encoded = encode_scale(scale)
    return (encoded.getFactor(), encoded.getOffset(),
            from_qstring(encoded.getUnit()), from_qstring(encoded.getDescription()))


def data_type(dtype):
    return <int>np_to_norix_type(dtype)


def is_convertible(dtype):
    return is_convertible_to_norix_type(dtype)


def image_frame(int data_type, depth, height, width, components=None, scales=None, component=None):
    """Makes an image frame of that data type code and size with its mask, writes into
    it the components (a mapping), the frame scales and one component given as (name,
    array), in this order, and returns (components, frame scales) read back from it."""
    cdef I_FrameImage* frame = CreateImageFrame(<E_DataType>data_type, width, height, depth)
    if frame == NULL:
        raise RuntimeError("no image frame")
    try:
        return fill_and_read(frame[0], components, scales, component)
    finally:
        del frame


def frame_scales_after_failed_write(scales, failing):
    """The scales of an image frame that got scales and then failed to take failing,
    with the error of that failure."""
    cdef I_FrameImage* frame = CreateImageFrame(DT_WORD, 2, 2, 1)
    if frame == NULL:
        raise RuntimeError("no image frame")
    try:
        encode_frame_scales(frame[0], scales)
        try:
            encode_frame_scales(frame[0], failing)
        except Exception as error:
            return decode_frame_scales(frame[0]), error
        raise AssertionError("the scales were written")
    finally:
        del frame


def vector_frame(three, depth, height, width, choices, components=None, grid=None):
    """Makes a vector frame of 2 or 3 components with its mask, writes the components
    and the grid into it, and returns (components, grid, choices) read back from it."""
    cdef I_FrameVector* frame
    if three:
        frame = CreateVectorFrame3C(width, height, depth, choices)
    else:
        frame = CreateVectorFrame2C(width, height, depth, choices)
    try:
        read = fill_and_read(frame[0], components, None, None)
        if grid is not None:
            encode_grid(frame[0], grid)
        return read[0], decode_grid(frame[0]), frame.GetNumberOfChoices()
    finally:
        del frame


cdef fill_and_read(I_Frame& frame, components, scales, component):
    frame.CreateMask()
    if components is not None:
        encode_components(frame, components)
    if scales is not None:
        encode_frame_scales(frame, scales)
    if component is not None:
        encode_component(frame, component[0].encode("latin-1"), component[1])
    return decode_components(frame), decode_frame_scales(frame)
