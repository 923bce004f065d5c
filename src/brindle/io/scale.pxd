# Importers bind these functions in the order declared here.
from brindle.io.trellis cimport LinearScale

cdef LinearScale encode_scale(object scale) except *
cdef object decode_scale(const LinearScale& scale)
