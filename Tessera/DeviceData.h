#pragma once

#include "Keel/DeviceData.h"

#include <QString>

#include <string>
#include <vector>

namespace DataObjects {

class Attributes;

// The device signals of one attribute set, read in place. The set must outlive the view.
class DeviceData
{
public:
    // The count comes from "DevDataSources"; a missing, negative or damaged count that
    // exceeds the entries of the set is bounded by them.
    explicit DeviceData(const Attributes& attributes);

    int size() const { return m_count; }

    // Signal index, decoded; index must be below size().
    RTE::DeviceDataT<double> at(int index) const;
    // The text of "DevDataName" + index, empty when missing; index must be below size().
    QString nameAt(int index) const;
    // True when the signal has no class attribute or its class reads as 0.
    bool isDevDataMeasuredData(int index) const;

    std::vector<RTE::DeviceDataT<double>> withMeasuredValues() const;
    // Signals whose name contains the text (case-sensitive).
    std::vector<RTE::DeviceDataT<double>> withNamesContaining(const QString& text) const;

private:
    static std::string nameAttribute(int index);

    const Attributes& m_attributes;
    int m_count;
};

} // namespace DataObjects
