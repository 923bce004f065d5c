# numpy element types and the data types of buffer planes.
from brindle.io.stratum cimport DT_WORD, E_DataType

from brindle.types.dtype import plane_dtype, plane_type_code

# The element type of each data type code (None where a plane has no array form).
cdef tuple DTYPES = tuple(plane_dtype(code) for code in range(DT_WORD + 1))


cdef E_DataType np_to_norix_type(object dtype) except *:
    code = plane_type_code(dtype)
    if code is None:
        raise TypeError(f"no plane holds elements of type {dtype}")
    return <E_DataType>code


cdef int is_convertible_to_norix_type(object dtype) except -1:
    return plane_type_code(dtype) is not None


cdef object dtype_of(E_DataType data_type):
    """The numpy element type of a data type, as plane_dtype gives it, or None."""
    return DTYPES[data_type] if 0 <= data_type < len(DTYPES) else None
