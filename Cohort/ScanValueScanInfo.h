#pragma once

#include "Cohort/I_ScanInfo.h"

namespace SetApi {

namespace Private {
class SubSetParameter;
}

// The scan information kept in a multi-set's sub-set parameter file. It reads the record at
// every call and does not own it: the record must outlive it.
class ScanValueScanInfo : public I_ScanInfo
{
public:
    explicit ScanValueScanInfo(const Private::SubSetParameter& parameter);

    std::vector<QString> scanValueNames() const override;
    // The label of the first description of that name; the name itself when there is none.
    QString scanValueAlias(const QString& name) const override;
    // Empty when there is no description of that name.
    QString scanValueUnit(const QString& name) const override;
    // The sub-set's value text read with a point as decimal separator; empty when the sub-set
    // has no such value, its text is no number, or there is no such sub-set.
    std::optional<double> scanValue(unsigned int subSetIndex, const QString& name) const override;

private:
    const Private::SubSetParameter* m_parameter;
};

} // namespace SetApi
