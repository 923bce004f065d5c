"""Reading the capsule tables that extension modules publish, and faking them."""

import ctypes

_get_name = ctypes.pythonapi.PyCapsule_GetName
_get_name.restype = ctypes.c_char_p
_get_name.argtypes = [ctypes.py_object]


def capsule_table(module):
    """(function name, capsule name) of every entry of the module's __pyx_capi__, in order."""
    return [(name, _get_name(capsule).decode("ascii")) for name, capsule in module.__pyx_capi__.items()]

