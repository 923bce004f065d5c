# Importers bind these functions in the order declared here.
from brindle.io.stratum cimport E_DataType

cdef E_DataType np_to_norix_type(object dtype) except *
cdef int is_convertible_to_norix_type(object dtype) except -1
cdef object dtype_of(E_DataType data_type)
