# Paths of data sets: a set is a folder with its ".set" file beside it.
# Set paths and the paths of single files are given as str, bytes or os.PathLike alike.
import os

from brindle.io.errors cimport raise_library_error
from brindle.io.qt cimport QString, to_qstring


cdef extern from "Keel/OperatingSystem/WholeRead.h" namespace "RTE::FileSystem":
    bint IsWholeSet(const QString& set) nogil


cdef extern from "Cohort/C_SetUtilities.h" namespace "SetApi":
    cppclass C_SetUtilities:
        @staticmethod
        QString PrepareSetName(const QString& name) except +raise_library_error


cdef QString set_name_of(str text) except *:
    """The absolute set name of a path text: steps up are taken first, as the file system
    takes them, then the library's rule for set names ("\\" read as "/", a final ".set" dropped)."""
    return C_SetUtilities.PrepareSetName(to_qstring(os.path.abspath(text)))


cdef str set_path_text(object path):
    """The text of a set path, by the rule of path_text."""
    return path_text(path, "set")


cdef QString sanitize_set_path(object path) except *:
    """The absolute, normalised path of the set that path names; RuntimeError when it
    names no set, TypeError when it is no text path. A set that a store replaces meanwhile
    is a set: its folder and ".set" file are looked at before the swap or after it."""
    text = set_path_text(path)
    cdef QString name = set_name_of(text)
    cdef bint whole
    with nogil:
        whole = IsWholeSet(name)
    if not whole:
        raise RuntimeError(f"{text} is not a set")
    return name


cdef QString set_path_to_write(object path) except *:
    """The set that path names, as sanitize_set_path reads it: a set written there opens
    under the same path. TypeError when it is no text path."""
    return set_name_of(set_path_text(path))


cdef QString set_path_as_given(object path) except *:
    """The text of a set path as its caller gave it, for the messages that name it so."""
    return to_qstring(set_path_text(path))


cdef str file_path_text(object path):
    """The text of a file path, by the rule of path_text."""
    return path_text(path, "file")


cdef str path_text(object path, str what):
    """The text of a path given as str, bytes or os.PathLike (bytes decoded as the file system
    names them), as the libraries take it (UTF-8); TypeError for anything else, ValueError
    for a name that is not UTF-8."""
    try:
        text = os.fsdecode(path)
    except TypeError:
        raise TypeError(f"expected a {what} path as str, bytes or os.PathLike, got {type(path).__name__}") from None
    try:
        text.encode("utf-8")
    except UnicodeEncodeError:
        raise ValueError(f"the {what} name {text!r} is not UTF-8 text") from None
    return text
