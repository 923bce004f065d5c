#pragma once

#include "Keel/I_ThreadExceptionHandler.h"

#include <memory>

namespace RTE {

// Files the text in the process-wide thread exception report.
class C_DefaultThreadExeptionHandler : public I_ThreadExceptionHandler
{
public:
    void HandleException(const QString& text) override;
};

std::shared_ptr<I_ThreadExceptionHandler> CreateDefaultThreadExeptionHandler();

} // namespace RTE
