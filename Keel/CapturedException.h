#pragma once

#include <exception>

namespace RTE::Private {

// The exception being handled, in the form that worker threads keep for their owner: an
// RTE::Exception as a copy of its RTE::Exception part, another std::exception as a
// std::exception with the same what() text, anything else as thrown. Call it inside a
// catch block only.
std::exception_ptr CaptureCurrentException() noexcept;

} // namespace RTE::Private
