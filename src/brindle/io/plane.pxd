# Importers bind these functions in the order declared here.
from brindle.io.stratum cimport I_PlaneBase

cdef I_PlaneBase* owning_encode_plane(object array) except *
cdef object decode_plane(I_PlaneBase& plane)
cdef void encode_plane(I_PlaneBase& plane, object array) except *
