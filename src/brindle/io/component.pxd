# Importers bind these functions in the order declared here.
from libcpp.string cimport string

from brindle.io.stratum cimport I_Frame

cdef object decode_components(const I_Frame& frame)
cdef void encode_components(I_Frame& frame, object components) except *
cdef void encode_component(I_Frame& frame, const string& name, object array) except *
cdef object take_components(I_Frame& frame, dict taken)
