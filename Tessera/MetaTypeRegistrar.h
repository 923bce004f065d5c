#pragma once

namespace DataObjects::Private {

// Makes the data objects' pointer and value types known to Qt's meta-type system under
// the names their users look them up by, so that they travel in QVariant and queued
// signals. The library's load constructs one; nothing else needs it.
class MetaTypeRegistrar
{
public:
    MetaTypeRegistrar();
};

} // namespace DataObjects::Private
