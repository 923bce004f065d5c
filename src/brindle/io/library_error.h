#pragma once

// Turns the C++ exception being handled into a Python exception; the extension
// modules name it as the handler of every library call ("except +raise_library_error").
// Memory that cannot be had is MemoryError, whether it comes as std::bad_alloc or as
// the library's own out-of-memory exception.

#include <Python.h>

#include <cstring>
#include <exception>
#include <ios>
#include <new>
#include <stdexcept>
#include <typeinfo>

namespace brindle::io {

// The library's messages are UTF-8 or, from RTE::Exception::what, Latin-1.
inline void setPythonError(PyObject* type, const char* message)
{
    const auto size = static_cast<Py_ssize_t>(std::strlen(message));
    PyObject* text = PyUnicode_DecodeUTF8(message, size, nullptr);
    if (!text) {
        PyErr_Clear();
        text = PyUnicode_DecodeLatin1(message, size, nullptr);
    }
    if (text) {
        PyErr_SetObject(type, text);
        Py_DECREF(text);
    }
}

// The libraries report memory they cannot get as RTE::Exception with one of these texts
// at the start of its message.
inline bool isOutOfMemoryMessage(const char* message)
{
    static constexpr const char* starts[] = {"Not enough free memory available.", "Out of memory",
                                             "TypedScalar_ReadSingle: Out of memory"};
    for (const char* start : starts) {
        if (std::strncmp(message, start, std::strlen(start)) == 0)
            return true;
    }
    return false;
}

// Must be called from a catch block. A Python exception that is already pending wins.
inline void raiseLibraryError()
{
    if (PyErr_Occurred())
        return;
    try {
        throw;
    } catch (const std::bad_alloc& e) {
        setPythonError(PyExc_MemoryError, e.what());
    } catch (const std::bad_cast& e) {
        setPythonError(PyExc_TypeError, e.what());
    } catch (const std::bad_typeid& e) {
        setPythonError(PyExc_TypeError, e.what());
    } catch (const std::domain_error& e) {
        setPythonError(PyExc_ValueError, e.what());
    } catch (const std::invalid_argument& e) {
        setPythonError(PyExc_ValueError, e.what());
    } catch (const std::ios_base::failure& e) {
        setPythonError(PyExc_OSError, e.what());
    } catch (const std::out_of_range& e) {
        setPythonError(PyExc_IndexError, e.what());
    } catch (const std::overflow_error& e) {
        setPythonError(PyExc_OverflowError, e.what());
    } catch (const std::range_error& e) {
        setPythonError(PyExc_ArithmeticError, e.what());
    } catch (const std::underflow_error& e) {
        setPythonError(PyExc_ArithmeticError, e.what());
    } catch (const std::exception& e) {
        // RTE::Exception::what makes its Latin-1 text on the first call and keeps it.
        const char* message = e.what();
        setPythonError(isOutOfMemoryMessage(message) ? PyExc_MemoryError : PyExc_RuntimeError, message);
    } catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "Unknown exception");
    }
}

} // namespace brindle::io
