# Copies of element blocks between planes and arrays. A large block is copied without the
# interpreter lock, so that other threads run meanwhile; for a small one, giving the lock up
# and taking it again would cost more than the copy.
from libc.string cimport memcpy


cdef inline void copy_block(void* target, const void* source, size_t count):
    if count >= 65536:
        with nogil:
            memcpy(target, source, count)
    elif count:
        memcpy(target, source, count)
