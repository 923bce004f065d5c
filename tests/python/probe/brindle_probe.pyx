# Python entry points onto the native functions of the package's extension
# modules, bound through their capsule tables like any other importer.
from brindle.io.paths cimport sanitize_set_path
from brindle.io.qt cimport from_qstring
from brindle.io.scale cimport decode_scale, encode_scale
from brindle.io.trellis cimport LinearScale


def set_path(path):
    return from_qstring(sanitize_set_path(path))


def scale_round_trip(scale):
    return decode_scale(encode_scale(scale))


def encode_scale_fields(scale):
    """The factor, offset, unit and description of the library scale made of scale."""
    cdef LinearScale encoded = encode_scale(scale)
    return (encoded.getFactor(), encoded.getOffset(),
            from_qstring(encoded.getUnit()), from_qstring(encoded.getDescription()))
