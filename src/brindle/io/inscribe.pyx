# cython: always_allow_keywords=True
# (so that functions of one argument take it by keyword too)
# Writing a Buffer, an array or a list of arrays as a buffer file: every array or
# frame object becomes a frame of a new library buffer, and the path's file type
# writes it. Frames and buffers under construction are held in owning pointers, so
# a failure at any step deletes what was built; nothing is written before the export.
# For the export alone, the pixel planes of image arrays lie on the arrays' own memory
# (each plane holds its array): the buffer is gone before inscribe returns. Every other
# buffer made here owns copies. The interpreter lock is held only while Python objects
# are read or let go: the export (its checks, packing, writing, the file's replacement)
# runs without it, so a thread that changes an array meanwhile changes what is written,
# as it would for numpy.tofile; the buffer is deleted under it, as its planes give up
# their arrays.
cimport cython
from libc.stdint cimport uint32_t
from libcpp.memory cimport unique_ptr
from libcpp.utility cimport move
from libcpp.vector cimport vector

# Bound in this order when the module is imported.
from brindle.io.component cimport encode_components, encode_component
from brindle.io.attribute cimport encode_buffer_attributes, encode_frame_attributes
from brindle.io.scale cimport encode_frame_scales
from brindle.io.grid cimport encode_grid
from brindle.io.type_mapper cimport np_to_norix_type, is_convertible_to_norix_type, dtype_of
from brindle.io.glean cimport decode_buffer
from brindle.io.contact cimport bug_report_contact
from brindle.io.paths cimport file_path_text
from brindle.io.calls cimport LibraryCall, drainLibraryCalls
from brindle.io.numpy_api cimport array_data, element_bytes, import_numpy, is_c_array_of
from brindle.io.qt cimport QString, from_qstring, to_qstring
from brindle.io.stratum cimport (AttributeRefusedByExport, CreateBuffer, CreateImageFrame, CreateImageFrameOnMemory,
                                 CreateVectorFrame2C, CreateVectorFrame3C, E_DataType, ExportBuffer, FileParameters,
                                 FramesLeftOutOfExport, I_Buffer, I_Frame, TypedScalarRefusedByExport,
                                 I_FrameVector, PickPlaneTableForVectorStates, PluginParameterValue,
                                 VectorFrameView, frame_cast, keep_python_object)

from brindle.types.buffer import Buffer
from brindle.validate.validate_buffer import (intensity_scale_refusal, validate_buffer, version_refusal,
                                              written_attributes, written_frame_scales)
from brindle.validate.validate_array import validate_array, validate_array_list
from brindle.types.frame import vec2c, vec3c
from brindle import __version__
import atexit
from os.path import splitext
import numpy as np

import_numpy()

# The interpreter's exit waits for the library calls that other threads are making.
atexit.register(lambda: drainLibraryCalls())

cdef object MaskedArray = np.ma.MaskedArray
# What volume_kind gives for arrays of vectors; for image arrays it gives the data type of the pixels.
cdef int VECTORS = -1


# Bound functions carry their signatures, which help() and inspect show.
@cython.binding(True)
def inscribe(input, path, *, compress=True):
    """Write an array, a list of arrays or a Buffer as a buffer file.

    The extension of path picks the file type: ".im7" for images, ".vc7" for vectors, or
    one of the older ".img", ".dez" and ".vec", which hold less (no float64 pixels). The
    file is written beside path under a hidden name and takes its place only when whole:
    a write that fails leaves a file that was there as it was. Every image frame gets,
    beside its "PIXEL" component, a "MASK" component (uint8, 1 for a valid pixel), vector
    frames "MASK" and "ENABLED"; the buffer attribute "_brindleVersion" is the package
    version. The attributes that glean gave to describe the file it read ("LoadFile",
    "_Header_PackType", "_Header_MinimalVersion", "_Header_FrameTable",
    "_brindleVersion") are left for the new file's read to set, while they hold what
    glean gave. A VC7 or IM7 file of vectors of four choices whose states one value per
    vector cannot hold (a disabled vector with an active choice other than 0, an enabled
    one with a choice outside -1 ... 999999) is written in the plane-table layout, which
    holds them: its readers need version 10.2 ("_Header_MinimalVersion"), it is marked by
    "_Header_FrameTable" "1", and its typed scalars are of float64, float32, int32 or
    uint16 with Latin-1 units and descriptions. No file holds an active choice of one-choice
    vectors, which must be 0, and a .vec file holds no enabled flag of them either: it reads
    a vector back enabled exactly where a component is other than 0 (NaN too), so there a
    disabled vector must hold 0. Other Python threads run while the file is packed and
    written.

    Parameters
    ----------
    input : numpy.ndarray, list of numpy.ndarray or Buffer
        A 2-D (rows, columns) or 3-D (planes, rows, columns) array is one frame: an image
        frame for an element type that a plane holds (uint8, uint16, int32, uint32,
        float32, float64; in the machine's byte order), a vector frame for vec2c or vec3c
        (brindle.types.frame). A 3-D array is a frame of planes, so an RGB image of shape
        (rows, columns, 3) would be rows planes of (columns, 3) pixels; the Python layer
        writes no RGB frames. A numpy.ma.MaskedArray writes its mask as "MASK" (0 where
        masked). A list of such arrays, all of one shape and element type, writes one
        frame per array. A Buffer writes its frames with their components, scales and
        attributes, and its attributes; attribute values are texts or 2-D arrays of
        float32, int32, uint16 or float64.
    path : str, bytes or os.PathLike
        The file to write.
    compress : bool, optional
        Keyword only. Pack the planes with zlib (default True); False writes them as they
        are. It is a bool (numpy's too); anything else raises TypeError.

    Returns
    -------
    None

    Raises
    ------
    TypeError
        input is of another kind (a tuple included) or of an element type that no plane
        holds; an attribute value is neither a text nor an array (the message names the
        attribute; None, which glean gives for what the Python layer does not carry,
        says so); compress is no bool; path is no str, bytes or os.PathLike.
    ValueError
        Before anything is written: an array without elements or of another number of
        dimensions; arrays or frames that one file cannot hold together; an attribute that
        the file would not give back as given (a caller's "LoadFile" or "_brindleVersion"
        among them), or an empty, 1-D or other-dtype array attribute (the message names
        it); a vector state or a typed scalar that the file would not give back; a frame
        without "PIXEL" (an RGB frame that glean read: the message says so); a frame whose
        "PIXEL" scale and scales.i were both changed and differ; a path that is not UTF-8
        text.
    RuntimeError
        The library refuses or fails: no file type for the extension ("Can't write files
        of type 'TXT'"), or a write that fails.
    MemoryError
        Memory runs out.

    Examples
    --------
    >>> import numpy as np
    >>> from brindle.io.glean import glean
    >>> from brindle.io.inscribe import inscribe
    >>> from brindle.types.frame import vec2c
    >>> inscribe([np.zeros((2, 3), np.uint16), np.ones((2, 3), np.uint16)], "two.im7")
    >>> len(glean("two.im7"))
    2
    >>> inscribe(np.zeros((2, 3), vec2c), "vectors.vc7", compress=False)
    >>> glean("vectors.vc7").frames[0].type_id
    'VectorFrame'
    """
    if not isinstance(compress, (bool, np.bool_)):
        raise TypeError(f"compress takes a bool (True or False), got {type(compress).__name__}")
    cdef LibraryCall call
    call.enter()
    text = file_path_text(path)
    cdef QString library_path = to_qstring(text)
    cdef unique_ptr[I_Buffer] buffer = move(encode_input(input, True))
    if isinstance(input, Buffer):
        refusal = version_refusal(written_attributes(input), __version__, splitext(text)[1][1:].upper())
        if refusal:
            raise ValueError(refusal)
    cdef FileParameters parameters
    parameters[b"PackType"] = PluginParameterValue(<int>(2 if compress else 0))
    cdef QString refused
    with nogil:
        PickPlaneTableForVectorStates(buffer.get(), library_path, parameters)
        refused = FramesLeftOutOfExport(buffer.get(), library_path, parameters)
    refusal = from_qstring(refused)
    if refusal:
        raise ValueError(refusal)
    refusal = intensity_scale_refusal(input)
    if refusal:
        raise ValueError(refusal)
    with nogil:
        # No read of a set gives a Python buffer its provenance: what it holds of it is the caller's.
        refused = AttributeRefusedByExport(buffer.get(), library_path, parameters, True)
    refusal = from_qstring(refused)
    if refusal:
        raise ValueError(refusal)
    with nogil:
        refused = TypedScalarRefusedByExport(buffer.get(), library_path, parameters)
    refusal = from_qstring(refused)
    if refusal:
        raise ValueError(refusal)
    with nogil:
        ExportBuffer(buffer.get(), library_path, parameters)
    # A keeper that had to wait for the lock inside the buffer's destructor would be ended
    # there by an interpreter that ends meanwhile, which aborts the process.
    buffer.reset()


@cython.binding(True)
def arrays_to_buffer(input):
    """The Buffer that inscribe writes for an array or a list of arrays, without a file.

    Parameters
    ----------
    input : numpy.ndarray or list of numpy.ndarray
        As inscribe takes it: a 2-D or 3-D array per frame, of an element type that a
        plane holds or of vec2c or vec3c.

    Returns
    -------
    Buffer
        The frames as glean would read them back (with "MASK", and for vectors "ENABLED"),
        without the "_brindleVersion" attribute.

    Raises
    ------
    TypeError
        input is neither an array nor a list (a Buffer included), or of an element type
        that no plane holds.
    ValueError
        An array without elements or of another number of dimensions, or arrays of
        differing shapes or element types.
    MemoryError
        Memory runs out.

    Examples
    --------
    >>> import numpy as np
    >>> from brindle.io.inscribe import arrays_to_buffer
    >>> buffer = arrays_to_buffer(np.zeros((2, 2, 3), np.float32))
    >>> len(buffer.frames[0]), list(buffer.frames[0].components)
    (2, ['PIXEL', 'MASK'])
    """
    cdef LibraryCall call
    call.enter()
    cdef unique_ptr[I_Buffer] buffer = move(encode_array(input, False))
    return decode_buffer(buffer.get()[0])


@cython.binding(True)
def get_3d_shape(array):
    """Returns a triple of depth, height, width

    Parameters
    ----------
    array : numpy.ndarray
        A 2-D array (one plane of rows, columns) or a 3-D one (planes, rows, columns).

    Returns
    -------
    tuple of 3 int
        (depth, height, width): the array's shape, with depth 1 for a 2-D array.

    Raises
    ------
    RuntimeError
        The array is neither 2-D nor 3-D.

    Examples
    --------
    >>> import numpy as np
    >>> from brindle.io.inscribe import get_3d_shape
    >>> get_3d_shape(np.zeros((480, 640))), get_3d_shape(np.zeros((2, 480, 640)))
    ((1, 480, 640), (2, 480, 640))
    """
    return shape_3d(array)


cdef tuple shape_3d(object array):
    shape = tuple(array.shape)
    if len(shape) == 3:
        return shape
    if len(shape) == 2:
        return (1,) + shape
    raise RuntimeError(unknown_error())


cdef str unknown_error():
    return "unknown error, please report a bug to " + bug_report_contact()


cdef unique_ptr[I_Buffer] encode_any_buffer(object input) except *:
    return move(encode_input(input, False))


cdef unique_ptr[I_Buffer] encode_input(object input, bint on_arrays) except *:
    """encode_any_buffer; with on_arrays, image arrays' pixel planes lie on the arrays."""
    cdef unique_ptr[I_Buffer] buffer
    if isinstance(input, Buffer):
        buffer = move(encode_buffer(input))
    elif isinstance(input, (np.ndarray, list)):
        buffer = move(encode_array(input, on_arrays))
    else:
        raise TypeError(f"expected Buffer, np.ndarray or list[np.ndarray], got {type(input).__name__}")
    # Set last, so that it replaces a tag that the input carries.
    encode_buffer_attributes(buffer.get()[0], {"_brindleVersion": __version__})
    return move(buffer)


cdef unique_ptr[I_Buffer] encode_buffer(object buffer) except *:
    validate_buffer(buffer)
    cdef unique_ptr[I_Buffer] result = move(make_unique_nonempty_buffer())
    encode_frames(result.get()[0], buffer.frames)
    encode_buffer_attributes(result.get()[0], written_attributes(buffer))
    return move(result)


cdef unique_ptr[I_Buffer] make_unique_nonempty_buffer() except *:
    cdef unique_ptr[I_Buffer] buffer = unique_ptr[I_Buffer](CreateBuffer())
    if buffer.get() == NULL:
        raise RuntimeError(unknown_error())
    return move(buffer)


cdef void add_frame(I_Buffer& buffer, unique_ptr[I_Frame]& frame) except *:
    # The buffer owns the frame only once AddFrame has returned.
    buffer.AddFrame(frame.get())
    frame.release()


cdef str no_memory_for(str what, uint32_t width, uint32_t height, uint32_t depth):
    return f"Not enough free memory available for the {what} of a frame of {width} x {height} x {depth}."


# The frame factory gives no frame, and a frame no mask, only when making its planes threw: the
# sizes and element type are checked before, so what was missing is memory.
cdef unique_ptr[I_Frame] owned_frame(I_Frame* frame, uint32_t width, uint32_t height, uint32_t depth) except *:
    cdef unique_ptr[I_Frame] result = unique_ptr[I_Frame](frame)
    if result.get() == NULL:
        raise MemoryError(no_memory_for("planes", width, height, depth))
    return move(result)


cdef void create_mask(I_Frame& frame, uint32_t width, uint32_t height, uint32_t depth) except *:
    cdef bint made
    with nogil:
        made = frame.CreateMask()
    if not made:
        raise MemoryError(no_memory_for("mask", width, height, depth))


cdef unique_ptr[I_Frame] new_image_frame(E_DataType data_type, uint32_t width, uint32_t height,
                                         uint32_t depth) except *:
    cdef unique_ptr[I_Frame] frame = move(owned_frame(CreateImageFrame(data_type, width, height, depth),
                                                      width, height, depth))
    create_mask(frame.get()[0], width, height, depth)
    return move(frame)


cdef unique_ptr[I_Frame] new_empty_vector_frame(uint32_t width, uint32_t height, uint32_t depth, bint three,
                                                uint32_t choices) except *:
    cdef unique_ptr[I_Frame] frame
    try:
        if three:
            frame = move(owned_frame(CreateVectorFrame3C(width, height, depth, choices), width, height, depth))
        else:
            frame = move(owned_frame(CreateVectorFrame2C(width, height, depth, choices), width, height, depth))
    except RuntimeError as error:
        # The library's answer when the factory made no frame of the vector kind.
        if str(error) != "Invalid frame type.":
            raise
        raise MemoryError(no_memory_for("vectors", width, height, depth)) from None
    create_mask(frame.get()[0], width, height, depth)
    return move(frame)


cdef I_FrameVector* vector_view(I_Frame* frame) except NULL:
    cdef I_FrameVector* vector = frame_cast[VectorFrameView](frame)
    if vector == NULL:
        raise RuntimeError(unknown_error())
    return vector


cdef void encode_frames(I_Buffer& buffer, object frames) except *:
    cdef unique_ptr[I_Frame] frame
    for frame_object in frames:
        if frame_object.type_id == "VectorFrame":
            frame = move(encode_vector_frame(frame_object))
        else:
            frame = move(encode_image_frame(frame_object))
        add_frame(buffer, frame)


cdef unique_ptr[I_Frame] encode_image_frame(object frame) except *:
    depth = len(frame)
    height, width = frame.shape
    cdef E_DataType data_type = np_to_norix_type(frame.components["PIXEL"][0].dtype)
    cdef unique_ptr[I_Frame] result = move(new_image_frame(data_type, width, height, depth))
    encode_components(result.get()[0], frame.components)
    encode_frame_attributes(result.get()[0], frame.attributes)
    encode_frame_scales(result.get()[0], written_frame_scales(frame))
    return move(result)


cdef unique_ptr[I_Frame] encode_vector_frame(object frame) except *:
    depth = len(frame)
    height, width = frame.shape
    cdef bint three = frame.is_3c
    choices = frame.choices
    cdef unique_ptr[I_Frame] result = move(new_empty_vector_frame(width, height, depth, three, choices))
    encode_components(result.get()[0], frame.components)
    encode_grid(vector_view(result.get())[0], frame.grid)
    encode_frame_attributes(result.get()[0], frame.attributes)
    encode_frame_scales(result.get()[0], frame.scales)
    return move(result)


cdef unique_ptr[I_Buffer] encode_array(object input, bint on_arrays) except *:
    cdef unique_ptr[I_Buffer] buffer
    cdef unique_ptr[I_Frame] frame
    if isinstance(input, np.ndarray):
        buffer = move(make_unique_nonempty_buffer())
        frame = move(encode_volume(input, on_arrays))
        add_frame(buffer.get()[0], frame)
        return move(buffer)
    if isinstance(input, list):
        return move(encode_multiframe(input, on_arrays))
    raise TypeError(f"expected np.ndarray or list[np.ndarray], got {type(input).__name__}")


cdef unique_ptr[I_Buffer] encode_multiframe(object arrays, bint on_arrays) except *:
    # Checks every array, and that all share the first one's element type.
    validate_array_list(arrays)
    cdef int kind = volume_kind(arrays[0].dtype)
    cdef unique_ptr[I_Buffer] buffer = move(make_unique_nonempty_buffer())
    cdef unique_ptr[I_Frame] frame
    for array in arrays:
        frame = move(encode_checked_volume(array, kind, on_arrays))
        add_frame(buffer.get()[0], frame)
    return move(buffer)


cdef unique_ptr[I_Frame] encode_volume(object array, bint on_arrays) except *:
    validate_array(array)
    return move(encode_checked_volume(array, volume_kind(array.dtype), on_arrays))


cdef int volume_kind(object dtype) except -2:
    """VECTORS for the element type of a checked array of vectors, else the data type of its pixels."""
    if dtype == vec2c or dtype == vec3c:
        return VECTORS
    if is_convertible_to_norix_type(dtype):
        return np_to_norix_type(dtype)
    raise RuntimeError(unknown_error())


cdef unique_ptr[I_Frame] encode_checked_volume(object array, int kind, bint on_arrays) except *:
    if kind == VECTORS:
        return move(encode_vector_volume(array))
    return move(encode_image_volume(array, <E_DataType>kind, on_arrays))


cdef unique_ptr[I_Frame] encode_image_volume(object array, E_DataType data_type, bint on_arrays) except *:
    depth, height, width = shape_3d(array)
    # The mask of a plain array, all ones, is the one that every new frame gets.
    mask = None
    if isinstance(array, MaskedArray):
        data = array.data
        if isinstance(array.mask, np.ndarray):
            mask = np.logical_not(array.mask).view(np.uint8)
    else:
        data = array
    cdef unique_ptr[I_Frame] frame
    if on_arrays and data.size > 0:
        frame = move(new_image_frame_on(data, data_type, width, height, depth))
    else:
        frame = move(new_image_frame(data_type, width, height, depth))
        encode_component(frame.get()[0], b"PIXEL", data)
    if mask is not None:
        encode_component(frame.get()[0], b"MASK", mask)
    return move(frame)


cdef unique_ptr[I_Frame] new_image_frame_on(object data, E_DataType data_type, uint32_t width, uint32_t height,
                                            uint32_t depth) except *:
    """An image frame, with its mask, whose pixel planes lie on the elements of data (on a
    C-ordered copy of them in the plane type when data is not such an array already)."""
    dtype = dtype_of(data_type)
    pixels = data if is_c_array_of(data, dtype) else np.ascontiguousarray(data, dtype=dtype)
    cdef char* elements = <char*>array_data(pixels)
    cdef size_t plane_bytes = <size_t>width * height * element_bytes(dtype)
    cdef vector[void*] planes
    cdef uint32_t z
    for z in range(depth):
        planes.push_back(elements + z * plane_bytes)
    cdef unique_ptr[I_Frame] frame = move(owned_frame(
        CreateImageFrameOnMemory(data_type, width, height, planes, keep_python_object(pixels)), width, height, depth))
    create_mask(frame.get()[0], width, height, depth)
    return move(frame)


cdef unique_ptr[I_Frame] encode_vector_volume(object array) except *:
    depth, height, width = shape_3d(array)
    cdef bint three = len(array.dtype) == 3
    cdef unique_ptr[I_Frame] frame = move(new_empty_vector_frame(width, height, depth, three, 1))
    mask = np.ones(array.shape, dtype=np.uint8)
    if isinstance(array, MaskedArray):
        u = array["u"].data.astype(np.float32)
        v = array["v"].data.astype(np.float32)
        if three:
            w = array["w"].data.astype(np.float32)
        # A masked array without a mask has numpy's scalar nomask here, not an array.
        field_mask = array["u"].mask
        if isinstance(field_mask, np.ndarray):
            mask = np.logical_not(field_mask).astype(np.uint8)
    else:
        u = array["u"].astype(np.float32)
        v = array["v"].astype(np.float32)
        if three:
            w = array["w"].astype(np.float32)
    encode_component(frame.get()[0], b"MASK", mask)
    encode_component(frame.get()[0], b"ENABLED", mask)
    encode_component(frame.get()[0], b"U0", u)
    encode_component(frame.get()[0], b"V0", v)
    if three:
        encode_component(frame.get()[0], b"W0", w)
    return move(frame)
