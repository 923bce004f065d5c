# Paths of data sets: a set is a folder with its ".set" file beside it.
import os

from brindle.io.qt cimport QString, to_qstring


cdef QString sanitize_set_path(object path) except *:
    """The absolute, normalised path of the set that path names; RuntimeError when it
    names no set, TypeError when it is no text path."""
    text = os.fspath(path) if isinstance(path, os.PathLike) else path
    if not isinstance(text, str):
        raise TypeError(f"expected a set path as str or os.PathLike, got {type(path).__name__}")
    folder = os.path.abspath(text)
    if not (os.path.isdir(folder) and os.path.isfile(folder + ".set")):
        raise RuntimeError(f"{text} is not a set")
    return to_qstring(folder)
