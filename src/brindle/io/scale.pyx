# Linear scales between the libraries and brindle.types.scale.
from brindle.io.qt cimport from_qstring, to_qstring
from brindle.io.stratum cimport I_Frame
from brindle.io.trellis cimport LinearScale

from brindle.types.scale import FrameScales, Scale


cdef LinearScale encode_scale(object scale) except *:
    return LinearScale(float(scale.factor), float(scale.offset),
                       to_qstring(scale.unit), to_qstring(scale.description))


cdef object decode_scale(const LinearScale& scale):
    return Scale(scale.getFactor(), scale.getOffset(),
                 from_qstring(scale.getUnit()), from_qstring(scale.getDescription()))


cdef object decode_frame_scales(const I_Frame& frame):
    return FrameScales(decode_scale(frame.GetScaleX()), decode_scale(frame.GetScaleY()),
                       decode_scale(frame.GetScaleZ()), decode_scale(frame.GetScaleI()))


cdef void encode_frame_scales(I_Frame& frame, object scales) except *:
    # All four are converted before the frame is touched, so a bad one changes nothing.
    cdef LinearScale x = encode_scale(scales.x)
    cdef LinearScale y = encode_scale(scales.y)
    cdef LinearScale z = encode_scale(scales.z)
    cdef LinearScale i = encode_scale(scales.i)
    frame.SetScaleX(x)
    frame.SetScaleY(y)
    frame.SetScaleZ(z)
    frame.SetScaleI(i)
