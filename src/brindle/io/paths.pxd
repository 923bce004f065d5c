from brindle.io.qt cimport QString

cdef QString sanitize_set_path(object path) except *
cdef str file_path_text(object path)
