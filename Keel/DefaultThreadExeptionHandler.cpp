/*
 * Supplies a handler that passes each text straight to ThreadExceptionReport, and a factory that
 * makes a new handler on every call.
 */
#include "Keel/DefaultThreadExeptionHandler.h"

#include "Keel/ThreadExceptionReport.h"

namespace RTE {

void C_DefaultThreadExeptionHandler::HandleException(const QString& text)
{
    ThreadExceptionReport::Add(text);
}

std::shared_ptr<I_ThreadExceptionHandler> CreateDefaultThreadExeptionHandler()
{
    return std::make_shared<C_DefaultThreadExeptionHandler>();
}

} // namespace RTE
