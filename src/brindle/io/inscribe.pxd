# Importers bind these functions in the order declared here.
from libcpp.memory cimport unique_ptr

from brindle.io.stratum cimport I_Buffer

cdef unique_ptr[I_Buffer] encode_any_buffer(object input) except *
