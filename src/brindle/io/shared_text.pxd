# Texts that many objects of one file repeat (names, units, descriptions): each equal text is
# kept once, as the interpreter keeps its interned strings (freed with their last user).
from cpython.object cimport PyObject
from cpython.ref cimport Py_DECREF, Py_INCREF


cdef extern from "Python.h":
    void PyUnicode_InternInPlace(PyObject** text)


cdef inline str shared_text(str text):
    cdef PyObject* shared = <PyObject*>text
    Py_INCREF(text)  # the reference that interning takes over, or swaps for the kept text's
    PyUnicode_InternInPlace(&shared)
    result = <str>shared
    Py_DECREF(result)
    return result
