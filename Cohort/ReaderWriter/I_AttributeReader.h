#pragma once

#include "Keel/I_AttributesSink.h"
#include "Keel/I_Plugin.h"

#include <QString>

namespace SetApi {

// The reader plug-in of an attribute stream: replays the attributes of one image into a sink.
class I_AttributeReader : public RTE::I_Plugin
{
public:
    virtual void Open(const QString& basePath) = 0;
    virtual bool IsValidVersion() const = 0;
    virtual void ReadAttributes(unsigned int imageIndex, RTE::I_AttributesSink& sink) = 0;
    virtual void Close() = 0;
};

} // namespace SetApi
