# Texts that many objects of one file repeat (names, units, descriptions): each equal text is
# kept once, as the interpreter keeps its interned strings (freed with their last user).
from cpython.object cimport PyObject
from cpython.ref cimport Py_DECREF, Py_INCREF


cdef extern from "Python.h":
    void PyUnicode_InternInPlace(PyObject** text)
    Py_ssize_t PyUnicode_GET_LENGTH(object text)
    int PyUnicode_KIND(object text)
    void* PyUnicode_DATA(object text)
    Py_UCS4 PyUnicode_READ(int kind, void* data, Py_ssize_t index)


cdef inline str shared_text(str text):
    cdef PyObject* shared = <PyObject*>text
    Py_INCREF(text)  # the reference that interning takes over, or swaps for the kept text's
    PyUnicode_InternInPlace(&shared)
    result = <str>shared
    Py_DECREF(result)
    return result


cdef inline bint same_text(str text, const unsigned short* units, Py_ssize_t size):
    """Whether the text is the UTF-16 text of size units, which holds no surrogates."""
    if PyUnicode_GET_LENGTH(text) != size:
        return False
    cdef int kind = PyUnicode_KIND(text)
    cdef void* data = PyUnicode_DATA(text)
    cdef Py_ssize_t i
    for i in range(size):
        if PyUnicode_READ(kind, data, i) != units[i]:
            return False
    return True
