/*
 * Compares kind with fixed names from top to bottom and throws at the first match, so that
 * throwException never returns to its caller; message becomes the text of those exceptions that
 * take one.
 */
#pragma once

// Throws one exception of each kind that a library call may end with, to check how
// the extension modules turn it into a Python exception.

#include <Python.h>

#include <ios>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "Keel/Exception.h"

namespace brindle::probe {

inline void throwException(const std::string& kind, const std::string& message)
{
    if (kind == "bad_alloc")
        throw std::bad_alloc();
    if (kind == "bad_cast")
        throw std::bad_cast();
    if (kind == "bad_typeid")
        throw std::bad_typeid();
    if (kind == "domain_error")
        throw std::domain_error(message);
    if (kind == "invalid_argument")
        throw std::invalid_argument(message);
    if (kind == "ios_base::failure")
        throw std::ios_base::failure(message);
    if (kind == "out_of_range")
        throw std::out_of_range(message);
    if (kind == "overflow_error")
        throw std::overflow_error(message);
    if (kind == "range_error")
        throw std::range_error(message);
    if (kind == "underflow_error")
        throw std::underflow_error(message);
    if (kind == "runtime_error")
        throw std::runtime_error(message);
    if (kind == "logic_error")
        throw std::logic_error(message);
    // The message is passed as a C string, so the text ends at its first null byte.
    if (kind == "RTE::Exception")
        throw RTE::Exception(QString::fromUtf8(message.c_str()));
    if (kind == "RTE::VerificationFailed")
        throw RTE::VerificationFailed(QString::fromUtf8(message.c_str()));
    if (kind == "pending")
    {
        // The Python error is set first, so that the C++ exception arrives with a KeyError already
        // pending; the calling thread must hold the GIL.
        PyErr_SetString(PyExc_KeyError, message.c_str());
        throw std::runtime_error("dropped");
    }
    // An unmatched kind ends in an int, which a handler for std::exception does not catch.
    throw 42;
}

} // namespace brindle::probe
