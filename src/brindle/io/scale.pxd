# Importers bind these functions in the order declared here.
from brindle.io.particle_field cimport ParticleField
from brindle.io.qt cimport QString
from brindle.io.stratum cimport I_Frame
from brindle.io.trellis cimport LinearScale

cdef LinearScale encode_scale(object scale) except *
cdef object decode_particle_field_scales(const ParticleField& field)
cdef object decode_scale(const LinearScale& scale)
cdef object create_empty_scales()
cdef void encode_particle_field_scales(ParticleField& field, object scales) except *
cdef object decode_frame_scales(const I_Frame& frame)
cdef void encode_frame_scales(I_Frame& frame, object scales) except *
cdef object copy_scale(object scale)
cdef str shared_qtext(const QString& text)
