#pragma once

#include <QString>

namespace RTE {

// Receives the text of an exception that ended a thread, on that thread. Must not throw.
class I_ThreadExceptionHandler
{
public:
    virtual ~I_ThreadExceptionHandler() = default;
    virtual void HandleException(const QString& text) = 0;
};

} // namespace RTE
