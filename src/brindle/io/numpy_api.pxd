# New arrays straight from numpy's C API, for the decoders of a read: an array of an element
# type and shape, on new memory or on a block that a base object owns; and the layout of a given
# array, for the encoders. A module that cimports this calls import_numpy() once, at its import.
from cpython.object cimport PyObject
from cpython.ref cimport Py_INCREF


cdef extern from "brindle/io/numpy_api.h":
    ctypedef Py_ssize_t npy_intp
    ctypedef struct PyArray_Descr:
        char kind
        int elsize
    ctypedef struct PyArrayObject:
        pass
    ctypedef struct NumpyType "PyTypeObject":
        pass

    NumpyType PyArray_Type
    int NPY_ARRAY_CARRAY
    int NPY_ARRAY_CARRAY_RO

    int PyArray_CHKFLAGS(PyArrayObject* array, int flags)
    PyArray_Descr* PyArray_DESCR(PyArrayObject* array)
    bint PyArray_EquivTypes(PyArray_Descr* first, PyArray_Descr* second)

    int import_numpy "_import_array"() except -1
    # Steals the reference to descr, also when it fails.
    object PyArray_NewFromDescr(NumpyType* subtype, PyArray_Descr* descr, int nd, npy_intp* dims,
                                npy_intp* strides, void* data, int flags, PyObject* obj)
    # Steals the reference to base, also when it fails.
    int PyArray_SetBaseObject(PyArrayObject* array, PyObject* base) except -1
    void* PyArray_DATA(PyArrayObject* array)
    int PyArray_NDIM(PyArrayObject* array)
    npy_intp* PyArray_DIMS(PyArrayObject* array)
    npy_intp* PyArray_STRIDES(PyArrayObject* array)
    npy_intp PyArray_NBYTES(PyArrayObject* array)


cdef inline object new_array(object dtype, npy_intp rows, npy_intp columns, void* data):
    """A C-ordered array of rows x columns elements of dtype (a numpy.dtype): on new memory when
    data is null, else on data, which the caller keeps alive (with keep_on)."""
    cdef npy_intp[2] shape
    shape[0] = rows
    shape[1] = columns
    Py_INCREF(dtype)
    return PyArray_NewFromDescr(&PyArray_Type, <PyArray_Descr*><PyObject*>dtype, 2, shape, NULL, data,
                                NPY_ARRAY_CARRAY if data != NULL else 0, NULL)


cdef inline int keep_on(object array, object base) except -1:
    """Makes base the base object of the array, which keeps it alive."""
    Py_INCREF(base)
    return PyArray_SetBaseObject(<PyArrayObject*>array, <PyObject*>base)


cdef inline void* array_data(object array):
    return PyArray_DATA(<PyArrayObject*>array)


cdef inline size_t array_bytes(object array):
    return <size_t>PyArray_NBYTES(<PyArrayObject*>array)


cdef inline bint is_c_array_of(object array, object dtype):
    """Whether the array (a numpy.ndarray) lies C-ordered and aligned in its memory, with elements of dtype."""
    return (PyArray_CHKFLAGS(<PyArrayObject*>array, NPY_ARRAY_CARRAY_RO) == NPY_ARRAY_CARRAY_RO
            and PyArray_EquivTypes(PyArray_DESCR(<PyArrayObject*>array), <PyArray_Descr*><PyObject*>dtype))


cdef inline size_t element_bytes(object dtype):
    """The bytes of one element of dtype (a numpy.dtype)."""
    return <size_t>(<PyArray_Descr*><PyObject*>dtype).elsize
