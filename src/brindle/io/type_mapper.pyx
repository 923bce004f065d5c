# numpy element types and the data types of buffer planes.
from brindle.io.stratum cimport E_DataType

from brindle.types.dtype import plane_type_code


cdef E_DataType np_to_norix_type(object dtype) except *:
    code = plane_type_code(dtype)
    if code is None:
        raise TypeError(f"no plane holds elements of type {dtype}")
    return <E_DataType>code


cdef int is_convertible_to_norix_type(object dtype) except -1:
    return plane_type_code(dtype) is not None
