/*
 * Builds one scan value from its four texts and compares by name alone, so two values with the
 * same name but different numbers or units count as equal in searches.
 */
#include "Cohort/ScanValueInfo.h"

#include <utility>

namespace SetApi {

ScanValueInfo::ScanValueInfo(QString name, QString label, QString value, QString unit)
    : name(std::move(name)), label(std::move(label)), value(std::move(value)), unit(std::move(unit))
{
}

bool ScanValueInfo::operator==(const ScanValueInfo& other) const
{
    return name == other.name;
}

bool ScanValueInfo::operator!=(const ScanValueInfo& other) const
{
    return !(*this == other);
}

bool ScanValueInfo::operator<(const ScanValueInfo& other) const
{
    return name < other.name;
}

} // namespace SetApi
