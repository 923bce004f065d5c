#pragma once

#include "Keel/DeviceData.h"
#include "Keel/I_AttributesSink.h"

#include <memory>
#include <vector>

namespace RTE {

// The device signals of one attribute set, written with consecutive numbers.
class DeviceDataCollection
{
public:
    using Signals = std::vector<std::unique_ptr<DeviceData>>;

    DeviceDataCollection() = default;
    DeviceDataCollection(DeviceDataCollection&&) = default;
    DeviceDataCollection& operator=(DeviceDataCollection&&) = default;
    ~DeviceDataCollection();

    void Append(std::unique_ptr<DeviceData> signal);
    // Appends clones; other is left as it is.
    void Append(const DeviceDataCollection& other);
    // Added to every signal number, so that collections can follow one another in one sink.
    void SetOffset(unsigned int offset) { m_offset = offset; }

    // Sorts the signals by name, writes them and then "DevDataSources".
    void Write(I_AttributesSink& sink);

    DeviceDataCollection clone() const;

    std::size_t size() const { return m_signals.size(); }
    bool empty() const { return m_signals.empty(); }
    Signals::iterator begin() { return m_signals.begin(); }
    Signals::iterator end() { return m_signals.end(); }
    Signals::const_iterator begin() const { return m_signals.begin(); }
    Signals::const_iterator end() const { return m_signals.end(); }

private:
    Signals m_signals;
    unsigned int m_offset = 0;
};

} // namespace RTE
