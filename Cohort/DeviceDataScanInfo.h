#pragma once

#include "Cohort/I_ScanInfo.h"
#include "Cohort/I_Set.h"

#include <map>
#include <memory>

namespace SetApi {

class I_MultiSet;

// The scan information of a multi-set read from the device data that its sub-sets recorded:
// every device signal of the first sub-set's first item is a scan value, and its value in a
// sub-set is the average of that signal's trace there. The names are taken once; the values
// are read afresh at every call. Holds the sub-sets alive.
class DeviceDataScanInfo : public I_ScanInfo
{
public:
    explicit DeviceDataScanInfo(const I_MultiSet& multiSet);

    std::vector<QString> scanValueNames() const override;
    // Empty for an unknown name.
    QString scanValueAlias(const QString& name) const override;
    QString scanValueUnit(const QString& name) const override;
    // Empty for an index past the last sub-set, an empty sub-set or a name it does not record.
    std::optional<double> scanValue(unsigned int subSetIndex, const QString& name) const override;

private:
    std::shared_ptr<I_Set> getSubSet(unsigned int index) const;

    std::vector<std::shared_ptr<I_Set>> m_subSets;
    std::vector<QString> m_names;
    std::map<QString, QString> m_aliases;
    std::map<QString, QString> m_units;
};

} // namespace SetApi
