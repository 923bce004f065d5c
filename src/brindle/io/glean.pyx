# cython: always_allow_keywords=True
# (so that functions of one argument take it by keyword too)
# Reading one buffer file into a Buffer of ImageFrame and VectorFrame objects. The
# library buffer that the file is read into is deleted before glean returns; its planes
# hand their element blocks to the arrays on the way, so only small planes are copied.
# The interpreter lock is held only while Python objects are read or made: other threads
# run while the file is read and unpacked, and while the buffer is deleted.
cimport cython
from libcpp.memory cimport unique_ptr

# Bound in this order when the module is imported.
from brindle.io.paths cimport sanitize_set_path, file_path_text
from brindle.io.attribute cimport decode_buffer_attributes, decode_frame_attributes
from brindle.io.scale cimport decode_frame_scales, copy_scale
from brindle.io.grid cimport decode_grid
from brindle.io.component cimport decode_components, take_components
from brindle.io.contact cimport bug_report_contact
from brindle.io.instances cimport bare_instance
from brindle.io.calls cimport LibraryCall, drainLibraryCalls
from brindle.io.qt cimport QString, to_qstring
from brindle.io.stratum cimport FileParameters, I_Buffer, I_Frame, I_FrameVector, ImportBuffer, VectorFrameView, frame_cast


cdef extern from "Python.h":
    # Both give whether the collector ran before the call.
    int PyGC_Enable()
    int PyGC_Disable()

import atexit
import warnings
from os.path import abspath, exists, isfile, isdir, splitext, dirname
import numpy as np
from brindle.types.component import Component, Components
from brindle.types.frame import ImageFrame, VectorFrame
from brindle.types.buffer import Buffer

# The interpreter's exit waits for the library calls that other threads are making.
atexit.register(lambda: drainLibraryCalls())

# Buffer attributes that describe the file read (its path, pack type, version and layout, and the
# package version that wrote it), which a write of a file sets anew for that file.
_READ_DESCRIPTIONS = ("LoadFile", "_Header_PackType", "_Header_MinimalVersion", "_Header_FrameTable",
                      "_brindleVersion")


# Bound functions carry their signatures, which help() and inspect show.
@cython.binding(True)
def glean(path):
    """Load an image or vector buffer from the path and return it.

    Reads one buffer file, IM7 or VC7 or one of the older IMG, DEZ and VEC files (the
    extension picks the reader), into Python objects and numpy arrays. Other Python
    threads run while the file is read and unpacked.

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The file. Bytes are decoded as the file system names them; the name must be UTF-8
        text.

    Returns
    -------
    Buffer
        The frames in file order, an ImageFrame per image frame and a VectorFrame per
        vector frame, and the buffer's attributes (among them "LoadFile", the path read).
        Each frame holds its components (name -> Component of one 2-D array per plane),
        scales (FrameScales) and attributes (name -> text, 2-D array, number or Scale, as
        the file holds them); a vector frame also its grid and choices. An array of a
        plane of more than 4 KiB lies on the memory that the file was read into (its base
        object frees it when the last view of the array goes); smaller planes are copied.
        The Python layer does not carry RGB frames, global typed scalars or attributes
        of planes of colours, bools or no elements: a component of a data type without
        an array form (RGB pixels) is left out with a RuntimeWarning (the frame's
        components then name it in the KeyError for it), and such an attribute is None
        with a RuntimeWarning; inscribe refuses both, saying so.

    Raises
    ------
    TypeError
        path is no str, bytes or os.PathLike.
    ValueError
        path is not UTF-8 text.
    RuntimeError
        The file does not exist, is a folder or no regular file, is a stream file (".ims",
        which belongs to a stream set), or the library cannot read it; the message is the
        library's, such as "Can't read files of type 'TXT'".
    MemoryError
        Memory runs out.

    Examples
    --------
    >>> import numpy as np
    >>> from brindle.io.glean import glean
    >>> from brindle.io.inscribe import inscribe
    >>> inscribe(np.arange(6, dtype=np.uint16).reshape(2, 3), "frame.im7")
    >>> frame = glean("frame.im7").frames[0]
    >>> frame.components["PIXEL"][0]
    array([[0, 1, 2],
           [3, 4, 5]], dtype=uint16)
    >>> list(frame.components), frame.scales.i.unit
    (['PIXEL', 'MASK'], 'counts')
    """
    cdef LibraryCall call
    call.enter()
    text = file_path_text(path)
    # Told from the file's status alone: opening a FIFO would wait for a writer.
    if not isfile(text):
        if isdir(text):
            raise RuntimeError(f"{text} is a directory")
        if exists(text):
            raise RuntimeError(f"{text} is not a regular file")
        raise RuntimeError(f"file {text} doesn't exist")
    if splitext(text)[1].lower() == ".ims":
        # Absolute, so that a stream file named without a folder names one too.
        parent = dirname(abspath(text))
        if _is_set_path(parent):
            raise RuntimeError(".ims files always belong to a stream set and can't be read separately.\n"
                               f"Instead of glean({text}), open the stream set {parent} in C++ with "
                               "SetApi::C_SetFactory::Open (brindle.io reads no stream sets).")
        raise RuntimeError(".ims files always belong to a stream set and can't be read separately.\n"
                           f"However, {parent}, the folder of {text}, is not a set. Has the ims file been moved?")
    cdef QString library_path = to_qstring(text)
    cdef FileParameters parameters
    cdef I_Buffer* imported
    with nogil:
        imported = ImportBuffer(library_path, parameters)
    cdef unique_ptr[I_Buffer] buffer = unique_ptr[I_Buffer](imported)
    if buffer.get() == NULL:
        raise RuntimeError("unknown error, please report a bug to " + bug_report_contact())
    result = take_buffer(buffer.get()[0])
    with nogil:
        buffer.reset()
    # What the read gave them, so that inscribe tells them from a caller's values.
    result._read_descriptions = {name: result.attributes[name] for name in _READ_DESCRIPTIONS
                                 if name in result.attributes}
    return result


def _is_set_path(path):
    try:
        sanitize_set_path(path)
    except RuntimeError:
        return False
    return True


cdef object decode_buffer(const I_Buffer& buffer):
    frames = decode_frames(buffer, None)
    attributes = decode_buffer_attributes(buffer)
    return Buffer(frames, attributes)


cdef object take_buffer(I_Buffer& buffer):
    """As decode_buffer, but the arrays take the planes' element blocks over: the buffer
    must be deleted right after, without any other use."""
    frames = decode_frames(buffer, {})
    attributes = decode_buffer_attributes(buffer)
    return Buffer(frames, attributes)


cdef list decode_frames(const I_Buffer& buffer, dict taken):
    """Every frame of the buffer that can be read, in order; the others are left out
    with a warning. With taken (the planes taken over so far), the arrays take the
    planes' element blocks over instead of copying them."""
    # The frames are trees of new objects without cycles, which the collector would walk
    # again and again while they grow: it waits until they are made.
    cdef bint collecting = PyGC_Disable()
    try:
        return decode_frames_collected_later(buffer, taken)
    finally:
        if collecting:
            PyGC_Enable()


cdef list decode_frames_collected_later(const I_Buffer& buffer, dict taken):
    cdef unsigned count = buffer.GetNumberOfFrames()
    frames = []
    cdef unsigned index
    cdef I_Frame* frame
    cdef I_FrameVector* vector
    for index in range(count):
        frame = buffer.GetFrame(index)
        if frame == NULL:
            warnings.warn(f"can't load frame {index}, please report a bug to " + bug_report_contact(),
                          RuntimeWarning)
            continue
        scales = decode_frame_scales(frame[0])
        attributes = decode_frame_attributes(frame[0])
        components = decode_components(frame[0]) if taken is None else take_components(frame[0], taken)
        if buffer.IsVectorFrame(index):
            vector = frame_cast[VectorFrameView](frame)
            if vector == NULL:
                warnings.warn(f"can't load frame {index}, malformed data")
                continue
            result = new_frame(VectorFrame, components, scales, attributes)
            result.grid = decode_grid(vector[0])
            result.choices = vector.GetNumberOfChoices()
        else:
            result = new_frame(ImageFrame, components, scales, attributes)
            # The file holds one intensity scale, read as both scales.i and the scale of PIXEL:
            # of the two, the one that a caller changes is the one that inscribe writes.
            result._read_intensity_scale = copy_scale(scales.i)
        frames.append(result)
    return frames


cdef object new_frame(type kind, object components, object scales, dict attributes):
    """The frame of the kind (ImageFrame or VectorFrame) of a new Components, FrameScales and
    attributes, as its constructor keeps them."""
    result = bare_instance(kind)
    result.components = components
    result.scales = scales
    result.attributes = attributes
    return result
