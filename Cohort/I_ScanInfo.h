#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace SetApi {

// The scan values of a multi-set: their names, labels and units, and the value each one had in
// one sub-set.
class I_ScanInfo
{
public:
    I_ScanInfo() = default;
    I_ScanInfo(const I_ScanInfo&) = default;
    I_ScanInfo& operator=(const I_ScanInfo&) = default;
    virtual ~I_ScanInfo() = default;

    virtual std::vector<QString> scanValueNames() const = 0;
    virtual QString scanValueAlias(const QString& name) const = 0;
    virtual QString scanValueUnit(const QString& name) const = 0;
    // Empty when the value is unknown.
    virtual std::optional<double> scanValue(unsigned int subSetIndex, const QString& name) const = 0;
};

} // namespace SetApi
