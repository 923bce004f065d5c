# Two-dimensional numpy arrays and the typed planes of the buffer model. Array
# shape (rows, columns) is a plane of height rows and width columns, both
# row-major; every conversion copies, in one block.
cimport cython

from brindle.io.block_copy cimport copy_block
from brindle.io.type_mapper cimport dtype_of
from brindle.io.numpy_api cimport array_bytes, array_data, import_numpy, new_array
from brindle.io.stratum cimport (CreatePlane, DT_BYTE, DT_DOUBLE, DT_FLOAT, DT_INT32, DT_RGB, DT_UINT32, DT_WORD,
                                 E_DataType, I_PlaneBase)

import numpy as np

import_numpy()

# The element types that planes and arrays share.
ctypedef fused plane_element:
    unsigned char
    double
    float
    int
    unsigned int
    unsigned short


cdef I_PlaneBase* owning_encode_plane(object array) except *:
    rows, columns = array.shape
    dtype = array.dtype
    cdef unsigned width = columns
    cdef unsigned height = rows
    cdef I_PlaneBase* plane = create_plane(width, height, dtype)
    if plane == NULL:
        raise MemoryError(f"no plane of {width} x {height} elements of type {dtype}")
    try:
        encode_plane(plane[0], array)
    except BaseException:
        del plane
        raise
    return plane


cdef I_PlaneBase* create_plane(unsigned width, unsigned height, object dtype) except *:
    if dtype == np.uint8:
        return CreatePlane(DT_BYTE, width, height)
    if dtype == np.double:
        return CreatePlane(DT_DOUBLE, width, height)
    if dtype == np.single:
        return CreatePlane(DT_FLOAT, width, height)
    if dtype == np.int32:
        return CreatePlane(DT_INT32, width, height)
    if dtype == np.uint32:
        return CreatePlane(DT_UINT32, width, height)
    if dtype == np.uint16:
        return CreatePlane(DT_WORD, width, height)
    raise NotImplementedError(f"can't create plane of type {dtype}")


cdef void encode_plane(I_PlaneBase& plane, object array) except *:
    dtype = array.dtype
    if dtype == np.uint8:
        encode_plane_t(plane, array, <unsigned char*>plane.GetData())
    elif dtype == np.double:
        encode_plane_t(plane, array, <double*>plane.GetData())
    elif dtype == np.single:
        encode_plane_t(plane, array, <float*>plane.GetData())
    elif dtype == np.int32:
        encode_plane_t(plane, array, <int*>plane.GetData())
    elif dtype == np.uint32:
        encode_plane_t(plane, array, <unsigned int*>plane.GetData())
    elif dtype == np.uint16:
        encode_plane_t(plane, array, <unsigned short*>plane.GetData())
    else:
        raise NotImplementedError(f"can't write buffer of type {dtype}")


cdef void encode_plane_t(I_PlaneBase& plane, object array, plane_element* destination) except *:
    rows, columns = array.shape
    contiguous = np.ascontiguousarray(array)
    cdef const plane_element[:, ::1] view = contiguous.data
    cdef const plane_element* first = &view[0, 0]
    # The caller vouches for the plane; a plane of another type or size must not be
    # written past its end all the same.
    if (plane.GetDataType() != element_type(destination) or plane.GetWidth() != columns
            or plane.GetHeight() != rows):
        raise ValueError(f"plane of data type {<int>plane.GetDataType()} and size {plane.GetWidth()} x "
                         f"{plane.GetHeight()} can't take an array of type {array.dtype} and shape {array.shape}")
    cdef size_t byte_count = rows * columns * array.itemsize
    copy_block(destination, first, byte_count)


cdef object decode_plane(I_PlaneBase& plane):
    cdef E_DataType t = plane.GetDataType()
    if t == DT_RGB:
        raise NotImplementedError("RGB is not supported")
    dtype = dtype_of(t)
    if dtype is None:
        raise ValueError(f"data type {<int>t} is not supported")
    cdef unsigned width = plane.GetWidth()
    cdef unsigned height = plane.GetHeight()
    if plane.GetData() == NULL:
        raise ValueError("plane without elements")
    if width == 0 or height == 0:
        raise ValueError(f"plane of {width} x {height} elements has no array form")
    result = new_array(dtype, height, width, NULL)
    copy_block(array_data(result), plane.GetData(), array_bytes(result))
    return result


cdef E_DataType element_type(plane_element* tag):
    if plane_element is cython.uchar:
        return DT_BYTE
    elif plane_element is double:
        return DT_DOUBLE
    elif plane_element is float:
        return DT_FLOAT
    elif plane_element is int:
        return DT_INT32
    elif plane_element is cython.uint:
        return DT_UINT32
    else:
        return DT_WORD
