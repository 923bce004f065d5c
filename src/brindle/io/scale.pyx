# Linear scales between the libraries and brindle.types.scale.
from brindle.io.qt cimport from_qstring, to_qstring
from brindle.io.trellis cimport LinearScale

from brindle.types.scale import Scale


cdef LinearScale encode_scale(object scale) except *:
    return LinearScale(float(scale.factor), float(scale.offset),
                       to_qstring(scale.unit), to_qstring(scale.description))


cdef object decode_scale(const LinearScale& scale):
    return Scale(scale.getFactor(), scale.getOffset(),
                 from_qstring(scale.getUnit()), from_qstring(scale.getDescription()))
