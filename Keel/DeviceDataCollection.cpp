/*
 * Gathers device signals it owns and writes them to a sink under consecutive numbers. Signals come
 * in singly or as clones of another collection, and writing sorts them in place, so the numbers
 * follow the names and not the order of arrival.
 */
#include "Keel/DeviceDataCollection.h"

#include "Keel/Exception.h"

#include <algorithm>

namespace RTE {

DeviceDataCollection::~DeviceDataCollection() = default;

void DeviceDataCollection::Append(std::unique_ptr<DeviceData> signal)
{
    RTE_EXPECTS(signal != nullptr);
    m_signals.push_back(std::move(signal));
}

void DeviceDataCollection::Append(const DeviceDataCollection& other)
{
    // Growing m_signals while looping over it would invalidate the loop's iterators, so a
    // self-append goes through a separate copy.
    if (&other == this) {
        Append(other.clone());
        return;
    }
    for (const auto& signal : other.m_signals)
        m_signals.push_back(signal->clone());
}

void DeviceDataCollection::Write(I_AttributesSink& sink)
{
    std::sort(m_signals.begin(), m_signals.end(),
              [](const std::unique_ptr<DeviceData>& a, const std::unique_ptr<DeviceData>& b) {
                  return a->getName() < b->getName();
              });
    unsigned int index = 0;
    for (const auto& signal : m_signals)
        signal->write(index++ + m_offset, sink);
    // With three signals and offset 2 the signals get 2, 3 and 4, and 5 is written here.
    sink.Add(QString::fromLatin1(DeviceData::DEVDATASOURCE),
             QString::number(static_cast<unsigned long long>(m_signals.size()) + m_offset));
}

DeviceDataCollection DeviceDataCollection::clone() const
{
    DeviceDataCollection copy;
    copy.Append(*this);
    copy.m_offset = m_offset;
    return copy;
}

} // namespace RTE
