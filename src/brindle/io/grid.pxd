# Importers bind these functions in the order declared here.
from brindle.io.stratum cimport I_FrameVector

cdef object decode_grid(const I_FrameVector& frame)
cdef void encode_grid(I_FrameVector& frame, object grid) except *
