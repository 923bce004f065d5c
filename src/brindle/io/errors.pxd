# The handler of every library call: `except +raise_library_error` turns what the
# library throws into a Python exception (MemoryError, TypeError, ValueError, OSError,
# IndexError, OverflowError, ArithmeticError or RuntimeError with the library's
# message; MemoryError also for the library's own out-of-memory exceptions) unless a
# Python exception is already pending. A named handler, unlike a
# bare `except +`, can be followed by `const` on a method declaration.

cdef extern from "brindle/io/library_error.h" nogil:
    void raise_library_error "brindle::io::raiseLibraryError" ()
