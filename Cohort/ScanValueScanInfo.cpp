/*
 * Answers questions about scan values by searching the lists of the sub-set parameter record by
 * name. Names, labels and units come from the list for the whole record, numbers from the list of
 * one sub-set, and no result is cached.
 */
#include "Cohort/ScanValueScanInfo.h"

#include "Cohort/SubSetParameter.h"

namespace SetApi {

namespace {

// Returns a copy of the first match, so the result stays valid after the searched list is gone.
std::optional<ScanValueInfo> Find(const std::vector<ScanValueInfo>& values, const QString& name)
{
    for (const ScanValueInfo& value : values) {
        if (value.name == name)
            return value;
    }
    return std::nullopt;
}

} // namespace

ScanValueScanInfo::ScanValueScanInfo(const Private::SubSetParameter& parameter) : m_parameter(&parameter) {}

std::vector<QString> ScanValueScanInfo::scanValueNames() const
{
    std::vector<QString> names;
    for (const ScanValueInfo& value : m_parameter->scanValues())
        names.push_back(value.name);
    return names;
}

QString ScanValueScanInfo::scanValueAlias(const QString& name) const
{
    const std::optional<ScanValueInfo> description = Find(m_parameter->scanValues(), name);
    return description ? description->label : name;
}

QString ScanValueScanInfo::scanValueUnit(const QString& name) const
{
    const std::optional<ScanValueInfo> description = Find(m_parameter->scanValues(), name);
    return description ? description->unit : QString();
}

std::optional<double> ScanValueScanInfo::scanValue(unsigned int subSetIndex, const QString& name) const
{
    // The index is checked before the record is asked for that sub-set's list.
    if (subSetIndex >= m_parameter->subSetCount())
        return std::nullopt;
    const std::optional<ScanValueInfo> value = Find(m_parameter->scanValueInfos(subSetIndex), name);
    if (!value)
        return std::nullopt;
    bool ok = false;
    // A failed conversion also returns 0, so only the flag tells it from a real zero.
    const double number = value->value.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

} // namespace SetApi
