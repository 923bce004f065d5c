# Linear scales between the libraries and brindle.types.scale: single scales and the
# axis scales of frames and of particle fields.
from libc.math cimport signbit

from brindle.io.qt cimport from_qstring, to_qstring
from brindle.io.particle_field cimport ParticleField
from brindle.io.shared_text cimport shared_text
from brindle.io.stratum cimport I_Frame
from brindle.io.trellis cimport LinearScale

from brindle.types.scale import FrameScales, Scale

# A file of many frames repeats the same few scales in every frame: their numbers and texts
# are shared (both are immutable), so that each scale costs little more than its object.
cdef object ONE = 1.0
cdef object ZERO = 0.0


cdef LinearScale encode_scale(object scale) except *:
    return LinearScale(float(scale.factor), float(scale.offset),
                       to_qstring(scale.unit), to_qstring(scale.description))


cdef object shared_number(double value):
    if value == 1.0:
        return ONE
    if value == 0.0 and not signbit(value):
        return ZERO
    return value


cdef object decode_scale(const LinearScale& scale):
    return Scale(shared_number(scale.getFactor()), shared_number(scale.getOffset()),
                 shared_text(from_qstring(scale.getUnit())), shared_text(from_qstring(scale.getDescription())))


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


cdef object decode_particle_field_scales(const ParticleField& field):
    return FrameScales(decode_scale(field.GetScaleX()), decode_scale(field.GetScaleY()),
                       decode_scale(field.GetScaleZ()), decode_scale(field.GetScaleI()))


cdef object create_empty_scales():
    return FrameScales()


cdef void encode_particle_field_scales(ParticleField& field, object scales) except *:
    # As for frames: all four are converted before the field is touched.
    cdef LinearScale x = encode_scale(scales.x)
    cdef LinearScale y = encode_scale(scales.y)
    cdef LinearScale z = encode_scale(scales.z)
    cdef LinearScale i = encode_scale(scales.i)
    field.SetScaleX(x)
    field.SetScaleY(y)
    field.SetScaleZ(z)
    field.SetScaleI(i)
