# Importers bind these functions in the order declared here.
from brindle.io.stratum cimport I_Buffer

cdef object decode_buffer(const I_Buffer& buffer)
