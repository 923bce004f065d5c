"""How much memory the test process holds, for checks that what a call made goes with it."""

import ctypes
import os


def memory_in_use():
    """The process's resident bytes; under the address sanitizer, whose quarantine holds
    freed blocks back for a while, the bytes that its allocator counts as in use."""
    try:
        in_use = ctypes.CDLL(None).__sanitizer_get_current_allocated_bytes
    except AttributeError:
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
    in_use.restype = ctypes.c_size_t
    return in_use()
