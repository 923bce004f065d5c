#pragma once

#include "Keel/I_AttributesSink.h"
#include "Keel/I_Plugin.h"

#include <QString>

#include <memory>

namespace DataObjects {
class I_Trace;
}

namespace SetApi {

// The reader plug-in of a trace stream: the traces, and the device signals of each image's stretch.
class I_TraceReader : public RTE::I_Plugin
{
public:
    virtual void Open(const QString& basePath) = 0;
    virtual unsigned long long GetTraceCount() const = 0;
    virtual std::shared_ptr<DataObjects::I_Trace> GetTrace(unsigned int index) = 0;
    virtual void AddSnippetsToImage(unsigned int imageIndex, RTE::I_AttributesSink& sink) = 0;
};

} // namespace SetApi
