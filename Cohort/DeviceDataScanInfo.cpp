/*
 * Serves the device signals of a multi-set as scan values. The constructor keeps the sub-set
 * pointers and takes names, aliases and units from the first sub-set alone, and later calls look
 * these up by name. A value is read from item 0 of the requested sub-set, so a signal that only a
 * later sub-set records has a value without being among the names.
 */
#include "Cohort/DeviceDataScanInfo.h"

#include "Cohort/I_MultiSet.h"

#include "Tessera/DeviceDataAttributes.h"

namespace SetApi {

namespace {

std::vector<RTE::DeviceDataT<double>> DeviceDataOfFirstItem(const I_Set& set)
{
    return DataObjects::GetAllDevData(set.GetAttributes(0).global);
}

QString Stored(const std::map<QString, QString>& texts, const QString& name)
{
    const auto found = texts.find(name);
    return found == texts.end() ? QString() : found->second;
}

} // namespace

DeviceDataScanInfo::DeviceDataScanInfo(const I_MultiSet& multiSet)
{
    const unsigned int count = multiSet.GetSubSetCount();
    for (unsigned int i = 0; i < count; ++i)
        m_subSets.push_back(multiSet.GetSubSetAt(i));
    // A null or empty first sub-set leaves the names empty, but the other sub-sets stay reachable
    // through scanValue.
    if (m_subSets.empty() || !m_subSets.front() || m_subSets.front()->isEmpty())
        return;
    for (const RTE::DeviceDataT<double>& signal : DeviceDataOfFirstItem(*m_subSets.front())) {
        m_names.push_back(signal.getName());
        // If a name occurs twice, the later alias and unit win here, while scanValue averages the
        // first match.
        m_aliases[signal.getName()] = signal.getAlias();
        m_units[signal.getName()] = signal.getScaleI().getUnit();
    }
}

std::vector<QString> DeviceDataScanInfo::scanValueNames() const
{
    return m_names;
}

QString DeviceDataScanInfo::scanValueAlias(const QString& name) const
{
    return Stored(m_aliases, name);
}

QString DeviceDataScanInfo::scanValueUnit(const QString& name) const
{
    return Stored(m_units, name);
}

std::optional<double> DeviceDataScanInfo::scanValue(unsigned int subSetIndex, const QString& name) const
{
    const std::shared_ptr<I_Set> subSet = getSubSet(subSetIndex);
    if (!subSet)
        return std::nullopt;
    for (const RTE::DeviceDataT<double>& signal : DeviceDataOfFirstItem(*subSet)) {
        if (signal.getName() == name)
            return signal.getAverage();
    }
    return std::nullopt;
}

std::shared_ptr<I_Set> DeviceDataScanInfo::getSubSet(unsigned int index) const
{
    if (index >= m_subSets.size() || !m_subSets[index] || m_subSets[index]->isEmpty())
        return nullptr;
    return m_subSets[index];
}

} // namespace SetApi
