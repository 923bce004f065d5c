# Qt text type as the libraries take and give it, with the conversions from and
# to Python text (UTF-8 on both sides).
from libcpp.string cimport string

from brindle.io.errors cimport raise_library_error


cdef extern from "Python.h":
    object PyUnicode_DecodeUTF16(const char* data, Py_ssize_t size, const char* errors, int* byteorder)
    object PyUnicode_FromKindAndData(int kind, const void* data, Py_ssize_t size)
    int PyUnicode_2BYTE_KIND


cdef extern from "<QString>" nogil:
    cppclass QString:
        QString() except +raise_library_error
        QString(const QString&) except +raise_library_error
        string toStdString() except +raise_library_error const
        const unsigned short* utf16() const
        Py_ssize_t size() const

        @staticmethod
        QString fromStdString(const string&) except +raise_library_error


cdef inline QString to_qstring(str text) except *:
    if text is None:  # a str argument of a cdef function lets None through
        raise TypeError("expected str, got NoneType")
    return QString.fromStdString(text.encode("utf-8"))


cdef inline str from_qstring(const QString& text):
    # Straight from the text's UTF-16, without a UTF-8 copy on the way: a text without surrogates
    # is its own UCS-2, which takes no decoder; a text with a lone surrogate goes through UTF-8 as
    # before, which makes it "?".
    cdef Py_ssize_t size = text.size()
    if size == 0:
        return ""
    cdef const unsigned short* units = text.utf16()
    cdef Py_ssize_t i
    for i in range(size):
        if 0xD800 <= units[i] <= 0xDFFF:
            break
    else:
        return PyUnicode_FromKindAndData(PyUnicode_2BYTE_KIND, units, size)
    cdef int little_endian = -1
    try:
        return PyUnicode_DecodeUTF16(<const char*>units, 2 * size, "strict", &little_endian)
    except UnicodeDecodeError:
        return text.toStdString().decode("utf-8")
