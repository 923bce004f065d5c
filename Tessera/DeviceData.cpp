/*
 * Presents the numbered signals of an attribute set as an indexable list without storing them. The
 * constructor reads the count once; the later lookups read the set again through the kept
 * reference, so changed signals show up while the size stays fixed. The two filters test the class
 * or name attribute first and decode just the matches through at.
 */
#include "Tessera/DeviceData.h"

#include "Tessera/Attributes.h"
#include "Tessera/DeviceDataAttributes.h"

#include "Keel/Exception.h"

namespace DataObjects {

namespace {

int countOf(const Attributes& attributes)
{
    const AttributeValue count = attributes.attributeValue(RTE::DeviceData::DEVDATASOURCE);
    return count.IsNull() ? 0 : Private::countWithinEntries(count.value<int>(), attributes);
}

} // namespace

DeviceData::DeviceData(const Attributes& attributes) : m_attributes(attributes), m_count(countOf(attributes)) {}

RTE::DeviceDataT<double> DeviceData::at(int index) const
{
    RTE_EXPECTS(index >= 0);
    RTE_EXPECTS(index < m_count);
    return Private::decodeDevData(m_attributes, index);
}

QString DeviceData::nameAt(int index) const
{
    RTE_EXPECTS(index >= 0);
    RTE_EXPECTS(index < m_count);
    // The stored text as it stands, without the " (reference)" that decodeDevData may append to a
    // signal's name.
    const AttributeValue name = m_attributes.attributeValue(nameAttribute(index));
    return name.IsNull() ? QString() : name.value<QString>();
}

bool DeviceData::isDevDataMeasuredData(int index) const
{
    const AttributeValue classValue =
        m_attributes.attributeValue(RTE::DeviceData::DEVDATACLASS + std::to_string(index));
    if (classValue.IsNull())
        return true;
    // An unreadable class must not pass as the 0 that toInt returns on failure: "0" is measured,
    // "2" and "abc" are not.
    bool ok = false;
    const int classId = classValue.value<QString>().toInt(&ok, 10);
    return ok && classId == 0;
}

std::vector<RTE::DeviceDataT<double>> DeviceData::withMeasuredValues() const
{
    std::vector<RTE::DeviceDataT<double>> found;
    for (int i = 0; i < m_count; ++i) {
        if (isDevDataMeasuredData(i))
            found.push_back(at(i));
    }
    return found;
}

std::vector<RTE::DeviceDataT<double>> DeviceData::withNamesContaining(const QString& text) const
{
    std::vector<RTE::DeviceDataT<double>> found;
    for (int i = 0; i < m_count; ++i) {
        if (nameAt(i).contains(text))
            found.push_back(at(i));
    }
    return found;
}

std::string DeviceData::nameAttribute(int index)
{
    return RTE::DeviceData::DEVDATANAME + std::to_string(index);
}

} // namespace DataObjects
