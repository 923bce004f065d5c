# The library calls that Python threads are making, which the interpreter's exit waits for
# (library_calls.h): every public function that reaches the library declares a LibraryCall and
# enters it before anything else, and each module that has such functions registers
# drainLibraryCalls with atexit.

cdef extern from "brindle/io/library_calls.h" namespace "brindle::io":
    cdef cppclass LibraryCall:
        LibraryCall()
        void enter()
    void drainLibraryCalls()
