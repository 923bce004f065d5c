#pragma once

// Keeps a Python object, whose memory a library object uses, alive for as long as that
// library object lives.

#include <Python.h>

#include <memory>

namespace brindle::io {

// A new reference to the object, given up by the last holder under the interpreter lock,
// from whatever thread the library object is deleted on.
inline std::shared_ptr<const void> keepPythonObject(PyObject* object)
{
    Py_INCREF(object);
    return std::shared_ptr<const void>(object, [](const void* held) {
        const PyGILState_STATE state = PyGILState_Ensure();
        Py_DECREF(static_cast<PyObject*>(const_cast<void*>(held)));
        PyGILState_Release(state);
    });
}

} // namespace brindle::io
