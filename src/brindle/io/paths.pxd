from brindle.io.qt cimport QString

cdef QString sanitize_set_path(object path) except *
cdef QString set_path_to_write(object path) except *
cdef QString set_path_as_given(object path) except *
cdef str file_path_text(object path)
