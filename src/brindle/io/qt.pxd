# Qt text type as the libraries take and give it, with the conversions from and
# to Python text (UTF-8 on both sides).
from libcpp.string cimport string

from brindle.io.errors cimport raise_library_error


cdef extern from "<QString>" nogil:
    cppclass QString:
        QString() except +raise_library_error
        QString(const QString&) except +raise_library_error
        string toStdString() except +raise_library_error const

        @staticmethod
        QString fromStdString(const string&) except +raise_library_error


cdef inline QString to_qstring(str text) except *:
    if text is None:  # a str argument of a cdef function lets None through
        raise TypeError("expected str, got NoneType")
    return QString.fromStdString(text.encode("utf-8"))


cdef inline str from_qstring(const QString& text):
    return text.toStdString().decode("utf-8")
