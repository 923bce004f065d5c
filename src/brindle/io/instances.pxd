# Instances of the package's Python types (brindle.types) made without a call of their
# __init__, for the decoders of a read, which set every attribute that __init__ would set, from
# values that already have the form it would give them: for the small objects of a frame, the
# call through Python costs more than the object.
from cpython.object cimport PyTypeObject


cdef extern from "Python.h":
    PyTypeObject PyBaseObject_Type


cdef inline object bare_instance(type kind):
    return PyBaseObject_Type.tp_new(kind, (), None)
