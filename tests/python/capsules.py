"""Reading the capsule tables that extension modules publish, and faking them."""

import ctypes
import os
import subprocess
import sys

_get_name = ctypes.pythonapi.PyCapsule_GetName
_get_name.restype = ctypes.c_char_p
_get_name.argtypes = [ctypes.py_object]


def capsule_table(module):
    """(function name, capsule name) of every entry of the module's __pyx_capi__, in order."""
    return [(name, _get_name(capsule).decode("ascii")) for name, capsule in module.__pyx_capi__.items()]


def run_python(code):
    """Runs code in a fresh interpreter with the test's import path; returns the process."""
    return subprocess.run(
        [sys.executable, "-c", code],
        env={**os.environ, "PYTHONPATH": os.pathsep.join(p for p in sys.path if p)},
        capture_output=True,
        text=True,
        timeout=60,
    )
