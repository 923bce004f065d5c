/*
 * Pairs a copy mode with its parameter name and refuses a mismatched pair on construction, so the
 * getters always hand out a consistent one.
 */
#include "Cohort/CopyParameterValueSpec.h"

#include "Keel/Exception.h"

namespace SetApi {

// Leaves NoParameter with an empty name, a pair the checking constructor accepts too.
CopyParameterValueSpec::CopyParameterValueSpec() = default;

CopyParameterValueSpec::CopyParameterValueSpec(CopyMode mode, const QString& name) : m_mode(mode), m_name(name)
{
    if (mode == SpecifiedParameter)
        RTE_VERIFY(!name.isEmpty(), QStringLiteral("Parameter name is empty"));
    else
        RTE_VERIFY(name.isEmpty(), QStringLiteral("Parameter name should be empty"));
}

CopyParameterValueSpec::CopyMode CopyParameterValueSpec::GetCopyMode() const
{
    return m_mode;
}

QString CopyParameterValueSpec::GetSpecifiedParameterName() const
{
    return m_name;
}

} // namespace SetApi
