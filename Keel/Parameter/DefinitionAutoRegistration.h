#pragma once

#include "Keel/Parameter/DefinitionRegistry.h"

namespace RTE::Parameter {

// Registers a definition while it lives (meant for static objects, so that a library's definitions
// exist while it is loaded). Not copyable: only the object that registered deregisters.
class DefinitionAutoRegistration
{
public:
    DefinitionAutoRegistration(const QString& name, TreeFactory factory);
    ~DefinitionAutoRegistration();

    DefinitionAutoRegistration(const DefinitionAutoRegistration&) = delete;
    DefinitionAutoRegistration& operator=(const DefinitionAutoRegistration&) = delete;

private:
    QString m_name;
};

} // namespace RTE::Parameter
