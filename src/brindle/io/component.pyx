# The components of a frame as brindle.types.component objects: per component one
# 2-D array per plane, and the component's value scale. Component names are Latin-1
# texts. decode_components copies the planes; take_components, for a frame that is
# deleted right after, lets each array but those of small planes take its plane's
# element block over.
from cpython.buffer cimport PyBuffer_FillInfo
from libcpp.string cimport string

from brindle.io.block_copy cimport copy_block
from brindle.io.instances cimport bare_instance
from brindle.io.numpy_api cimport array_bytes, array_data, element_bytes, import_numpy, keep_on, new_array
from brindle.io.scale cimport decode_scale, encode_scale
from brindle.io.shared_text cimport shared_text
from brindle.io.stratum cimport DT_RGB, E_DataType, FreePlaneMemory, I_Frame, I_PlaneBase
from brindle.io.type_mapper cimport dtype_of, np_to_norix_type

import warnings

import numpy as np

from brindle.types.component import Component, Components

import_numpy()


cdef object decode_components(const I_Frame& frame):
    return components_of(frame, None)


cdef object take_components(I_Frame& frame, dict taken):
    """The components of the frame, each array on the element block of its plane, which
    the plane gives up: the frame must be deleted without further use. taken maps the
    planes whose blocks went to arrays earlier in the same frames to those arrays (a
    plane that two components share is taken once, and copied for the second)."""
    return components_of(frame, taken)


cdef object components_of(const I_Frame& frame, dict taken):
    """The components; those left out are named in its _left_out, with what their elements are."""
    components = Components()
    left_out = {}
    cdef int index
    cdef unsigned z
    for index in range(<int>frame.GetNumberOfComponents()):
        name = shared_text(frame.GetComponentName(index).decode("latin-1"))
        data_type = frame.GetComponentDataType(index)
        dtype = dtype_of(data_type)
        if dtype is None:
            elements = "RGB colours" if data_type == DT_RGB else f"data type {data_type}"
            warnings.warn(f"component {name} of data type {data_type} has no array form and is left out"
                          + (": the Python layer does not carry RGB frames" if data_type == DT_RGB else ""),
                          RuntimeWarning)
            left_out[name] = elements
            continue
        if taken is None:
            planes = [decode_plane_copy(frame.GetPlane(index, z), dtype) for z in range(frame.GetSizeZ())]
        else:
            planes = [take_plane(frame.GetPlane(index, z), dtype, taken) for z in range(frame.GetSizeZ())]
        components[name] = new_component(planes, decode_scale(frame.GetComponentScale(index)))
    if left_out:
        components._left_out = left_out
    return components


cdef object new_component(list planes, object scale):
    """Component(planes, scale) of a new list of planes."""
    result = bare_instance(Component)
    result.planes = planes
    result.scale = scale
    return result


cdef void encode_components(I_Frame& frame, object components) except *:
    for name, component in components.items():
        encode_component(frame, name.encode("latin-1"), np.stack(component.planes))
        frame.SetComponentScale(frame.GetComponentIndex(name.encode("latin-1")), encode_scale(component.scale))


cdef void encode_component(I_Frame& frame, const string& name, object array) except *:
    """Fills the component, made with the array's element type when the frame lacks it,
    from a 2-D or 3-D array of the frame's size, converted to the component's type."""
    array = np.asarray(array)
    if array.ndim == 2:
        array = array[np.newaxis]
    expected = (frame.GetSizeZ(), frame.GetSizeY(), frame.GetSizeX())
    if array.shape != expected:
        raise ValueError(f"component {name.decode('latin-1')} takes an array of shape {expected}, "
                         f"got {array.shape}")
    cdef int index = frame.GetComponentIndex(name)
    if index < 0:
        index = frame.AddComponent(name, np_to_norix_type(array.dtype))
    dtype = dtype_of(frame.GetComponentDataType(index))
    if dtype is None or not np.can_cast(array.dtype, dtype, "same_kind"):
        raise TypeError(f"component {name.decode('latin-1')} of data type {frame.GetComponentDataType(index)} "
                        f"can't take elements of type {array.dtype}")
    data = np.ascontiguousarray(array, dtype=dtype)
    cdef unsigned z
    for z in range(expected[0]):
        encode_plane_copy(frame.GetPlane(index, z), data[z])


cdef object decode_plane_copy(I_PlaneBase* plane, object dtype):
    if plane == NULL:
        raise RuntimeError("component without plane")
    result = new_array(dtype, plane.GetHeight(), plane.GetWidth(), NULL)
    cdef size_t size = array_bytes(result)
    if size and plane.GetData() == NULL:
        raise RuntimeError("plane without elements")
    copy_block(array_data(result), plane.GetData(), size)
    return result


cdef class PlaneBlock:
    """The element block of a plane, taken over from the plane; the base object of the
    array on it, which frees the block when the array (and every view of it) is gone.

    glean gives the arrays of planes of more than 4 KiB such a base, and copies smaller
    planes.

    Examples
    --------
    >>> import numpy as np
    >>> from brindle.io.glean import glean
    >>> from brindle.io.inscribe import inscribe
    >>> inscribe(np.zeros((64, 64), np.uint16), "large.im7")
    >>> type(glean("large.im7").frames[0].components["PIXEL"][0].base).__name__
    'PlaneBlock'
    """
    cdef void* data
    cdef Py_ssize_t size
    cdef E_DataType data_type

    def __getbuffer__(self, Py_buffer* view, int flags):
        PyBuffer_FillInfo(view, self, self.data, self.size, 0, flags)

    def __dealloc__(self):
        FreePlaneMemory(self.data_type, self.data)


# Planes up to this size are copied all the same: a copy costs less than the block's owner
# object and its entry among the planes taken.
cdef size_t SMALL_PLANE_BYTES = 4096


cdef object take_plane(I_PlaneBase* plane, object dtype, dict taken):
    if plane == NULL:
        raise RuntimeError("component without plane")
    cdef unsigned width = plane.GetWidth()
    cdef unsigned height = plane.GetHeight()
    cdef size_t size = <size_t>width * height * element_bytes(dtype)
    if size <= SMALL_PLANE_BYTES:
        return decode_plane_copy(plane, dtype)
    # A plane that two components share has given its block to the first one's array.
    key = <size_t>plane
    shared = taken.get(key)
    if shared is not None:
        return shared.copy()
    if plane.GetData() == NULL:
        return decode_plane_copy(plane, dtype)
    cdef PlaneBlock block = PlaneBlock.__new__(PlaneBlock)
    block.data_type = plane.GetDataType()
    block.size = <Py_ssize_t>size
    block.data = plane.ReleaseData()
    if block.data == NULL:
        raise RuntimeError("plane without elements")
    result = new_array(dtype, height, width, block.data)
    keep_on(result, block)
    taken[key] = result
    return result


cdef void encode_plane_copy(I_PlaneBase* plane, object array) except *:
    # array is C-contiguous and of the plane's element type.
    if plane == NULL:
        raise RuntimeError("component without plane")
    if array.shape != (plane.GetHeight(), plane.GetWidth()):
        raise ValueError(f"plane of {plane.GetWidth()} x {plane.GetHeight()} can't take an array of shape {array.shape}")
    cdef const unsigned char[::1] source = array.reshape(-1).view(np.uint8)
    if source.shape[0]:
        copy_block(plane.GetData(), &source[0], source.shape[0])
