# Classes of the utility library that the extension modules exchange.
from brindle.io.errors cimport raise_library_error
from brindle.io.qt cimport QString


cdef extern from "Trellis/LinearScale.h" namespace "Mv" nogil:
    cppclass LinearScale:
        LinearScale() except +raise_library_error
        LinearScale(double factor, double offset, const QString& unit,
                    const QString& description) except +raise_library_error
        LinearScale(const LinearScale&) except +raise_library_error
        double getFactor() const
        double getOffset() const
        QString getUnit() except +raise_library_error const
        QString getDescription() except +raise_library_error const
