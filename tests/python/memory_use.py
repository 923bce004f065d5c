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


def sanitized():
    """Whether the process runs under the address sanitizer."""
    return hasattr(ctypes.CDLL(None), "__sanitizer_get_current_allocated_bytes")


def _high_water_mark():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmHWM in /proc/self/status")


def peak_added(call):
    """The resident bytes that call adds at its peak to those the process held before it, by the
    kernel's high-water mark, which is set back to the resident size first. None under the address
    sanitizer, whose shadow memory grows with every byte touched."""
    if sanitized():
        return None
    with open("/proc/self/clear_refs", "w") as marks:
        marks.write("5")
    before = _high_water_mark()
    call()
    return _high_water_mark() - before
