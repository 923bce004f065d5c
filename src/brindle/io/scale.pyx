# Linear scales between the libraries and brindle.types.scale: single scales and the
# axis scales of frames and of particle fields.
from libc.math cimport signbit

from brindle.io.instances cimport bare_instance, fill_slot, slot_offset
from brindle.io.qt cimport QString, from_qstring, to_qstring
from brindle.io.particle_field cimport ParticleField
from brindle.io.shared_text cimport same_text, shared_text
from brindle.io.stratum cimport I_Frame
from brindle.io.trellis cimport LinearScale

from brindle.types.scale import FrameScales, Scale

# A file of many frames repeats the same few scales in every frame: their numbers and texts
# are shared (both are immutable), so that each scale costs little more than its object.
cdef object ONE = 1.0
cdef object ZERO = 0.0
# Where a Scale and a FrameScales hold their fields, which a decoder fills without a call through Python.
cdef Py_ssize_t FACTOR = slot_offset(Scale, "factor")
cdef Py_ssize_t OFFSET = slot_offset(Scale, "offset")
cdef Py_ssize_t UNIT = slot_offset(Scale, "unit")
cdef Py_ssize_t DESCRIPTION = slot_offset(Scale, "description")
cdef Py_ssize_t X = slot_offset(FrameScales, "x")
cdef Py_ssize_t Y = slot_offset(FrameScales, "y")
cdef Py_ssize_t Z = slot_offset(FrameScales, "z")
cdef Py_ssize_t I = slot_offset(FrameScales, "i")
# The texts decoded last, which the next frames are likely to repeat.
cdef list recent_texts = [""] * 8
cdef Py_ssize_t next_recent = 0


cdef str shared_qtext(const QString& text):
    """shared_text(from_qstring(text)), found among the texts decoded last when one of them is equal."""
    global next_recent
    cdef Py_ssize_t size = text.size()
    if size == 0:
        return ""
    cdef const unsigned short* units = text.utf16()
    for recent in recent_texts:
        if same_text(recent, units, size):
            return recent
    result = shared_text(from_qstring(text))
    # No Python text made from a QString holds a surrogate, so a text with one is never found here.
    recent_texts[next_recent] = result
    next_recent = (next_recent + 1) % len(recent_texts)
    return result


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
    return new_scale(shared_number(scale.getFactor()), shared_number(scale.getOffset()),
                     shared_qtext(scale.getUnit()), shared_qtext(scale.getDescription()))


cdef object new_scale(object factor, object offset, str unit, str description):
    """Scale(factor, offset, unit, description) of a float factor and offset."""
    result = bare_instance(Scale)
    fill_slot(result, FACTOR, factor)
    fill_slot(result, OFFSET, offset)
    fill_slot(result, UNIT, unit)
    fill_slot(result, DESCRIPTION, description)
    return result


cdef object copy_scale(object scale):
    """A new Scale of the same values as a scale that decode_scale made."""
    return new_scale(scale.factor, scale.offset, scale.unit, scale.description)


cdef object decode_frame_scales(const I_Frame& frame):
    return new_frame_scales(decode_scale(frame.GetScaleX()), decode_scale(frame.GetScaleY()),
                            decode_scale(frame.GetScaleZ()), decode_scale(frame.GetScaleI()))


cdef object new_frame_scales(object x, object y, object z, object i):
    result = bare_instance(FrameScales)
    fill_slot(result, X, x)
    fill_slot(result, Y, y)
    fill_slot(result, Z, z)
    fill_slot(result, I, i)
    return result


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
    return new_frame_scales(decode_scale(field.GetScaleX()), decode_scale(field.GetScaleY()),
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
