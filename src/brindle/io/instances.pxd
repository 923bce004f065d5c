# Instances of the package's Python types (brindle.types) made without a call of their
# __init__, for the decoders of a read, which set every attribute that __init__ would set, from
# values that already have the form it would give them: for the small objects of a frame, the
# call through Python costs more than the object.
from cpython.object cimport PyObject, PyTypeObject
from cpython.ref cimport Py_INCREF


cdef extern from "Python.h":
    PyTypeObject PyBaseObject_Type
    PyTypeObject PyMemberDescr_Type
    void Py_XDECREF_slot "Py_XDECREF"(PyObject* value)

    ctypedef struct PyMemberDef:
        int type
        Py_ssize_t offset
    ctypedef struct PyMemberDescrObject:
        PyMemberDef* d_member

cdef extern from "structmember.h":
    int T_OBJECT_EX


cdef inline object bare_instance(type kind):
    return PyBaseObject_Type.tp_new(kind, (), None)


cdef inline Py_ssize_t slot_offset(type kind, str name) except -1:
    """Where instances of kind (a class with __slots__) hold the slot of that name."""
    descriptor = kind.__dict__.get(name)
    if (type(descriptor) is not <type>&PyMemberDescr_Type
            or (<PyMemberDescrObject*>descriptor).d_member.type != T_OBJECT_EX):
        raise TypeError(f"{kind.__name__}.{name} is no slot")
    return (<PyMemberDescrObject*>descriptor).d_member.offset


cdef inline void fill_slot(object instance, Py_ssize_t offset, object value):
    """Sets the slot at offset (slot_offset of the instance's class) as the slot's descriptor would."""
    cdef PyObject** place = <PyObject**>((<char*><PyObject*>instance) + offset)
    Py_INCREF(value)
    Py_XDECREF_slot(place[0])
    place[0] = <PyObject*>value
