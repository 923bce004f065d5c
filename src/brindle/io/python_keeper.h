#pragma once

// Keeps a Python object, whose memory a library object uses, alive for as long as that
// library object lives.

#include <Python.h>

#include <memory>

namespace brindle::io {

// Whether the interpreter has begun to end: a thread other than the ending one that asks for the
// interpreter lock from then on is ended by the interpreter (pthread_exit), which aborts the
// process when it happens inside a destructor.
inline bool interpreterEnding()
{
#if PY_VERSION_HEX >= 0x030D0000
    return Py_IsFinalizing() != 0;
#else
    return _Py_IsFinalizing() != 0;
#endif
}

// A new reference to the object, given up by the last holder under the interpreter lock,
// from whatever thread the library object is deleted on. Once the interpreter ends, the
// reference is left to it: its objects go with the process.
inline std::shared_ptr<const void> keepPythonObject(PyObject* object)
{
    Py_INCREF(object);
    return std::shared_ptr<const void>(object, [](const void* held) {
        if (interpreterEnding())
            return;
        const PyGILState_STATE state = PyGILState_Ensure();
        Py_DECREF(static_cast<PyObject*>(const_cast<void*>(held)));
        PyGILState_Release(state);
    });
}

} // namespace brindle::io
