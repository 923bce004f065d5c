/*
 * Models a recorded signal in two layers: DeviceData holds the description, the reference and the
 * named value, and DeviceDataT adds the samples in their raw type. The description sits in a
 * DeviceDataStatic behind a shared pointer, so it is common to a signal and its copies, while the
 * rest belongs to each object. Code that does not know the sample type works through clone and
 * write, which reach the typed layer by virtual calls. Samples are stored unscaled, and scaleI is
 * applied only when scaled data is asked for.
 */
#pragma once

#include "Keel/I_AttributesSink.h"
#include "Trellis/LinearScale.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace RTE {

// What a device channel is; shared by every signal recorded from it.
struct DeviceDataStatic
{
    unsigned int classId = 0;
    QString name;
    QString alias;
    Mv::LinearScale scaleX;
    Mv::LinearScale scaleI;
    // The largest 32-bit value, which leaves 0 free as a real channel number.
    unsigned int channel = 4294967295u; // none
};

// One recorded device signal. Copies share the static record; the reference,
// the named value and the trace are per object.
class DeviceData
{
public:
    static const std::string DEVDATAPREFIX;
    static const std::string DEVDATASOURCE;
    static const std::string DEVDATANAME;
    static const std::string DEVDATAALIAS;
    static const std::string DEVDATASCALEX;
    static const std::string DEVDATASCALEI;
    static const std::string DEVDATACLASS;
    static const std::string DEVDATACHANNEL;
    static const std::string DEVDATATRACE;
    static const std::string DEVDATAREFERENCE;
    static const std::string DEVDATANAMEDVALUE;

    // The default argument is evaluated anew for each call, so signals constructed without a
    // record do not share one. A null pointer is refused.
    explicit DeviceData(std::shared_ptr<DeviceDataStatic> properties = std::make_shared<DeviceDataStatic>());
    DeviceData(const DeviceData& other);
    DeviceData& operator=(const DeviceData& other);
    virtual ~DeviceData();

    // The clone has its own samples, reference and named value but the same static record, so it
    // is not independent of the original.
    virtual std::unique_ptr<DeviceData> clone() const = 0;

    QString getName() const { return m_properties->name; }
    // Like the other setters of static properties, this writes into the shared record: renaming a
    // clone also renames the original and every other signal that uses the record.
    void setName(const QString& name) { m_properties->name = name; }
    QString getAlias() const { return m_properties->alias; }
    void setAlias(const QString& alias) { m_properties->alias = alias; }
    unsigned int getClass() const { return m_properties->classId; }
    void setClass(unsigned int classId) { m_properties->classId = classId; }
    unsigned int getChannel() const { return m_properties->channel; }
    void setChannel(unsigned int channel) { m_properties->channel = channel; }
    // Refers into the shared record, so a later setScaleX on any signal with that record changes
    // what the caller sees.
    const Mv::LinearScale& getScaleX() const { return m_properties->scaleX; }
    void setScaleX(const Mv::LinearScale& scale) { m_properties->scaleX = scale; }
    const Mv::LinearScale& getScaleI() const { return m_properties->scaleI; }
    void setScaleI(const Mv::LinearScale& scale) { m_properties->scaleI = scale; }
    const DeviceDataStatic& getStaticProperties() const { return *m_properties; }

    void setReference(double reference);
    double getReference() const { return m_reference; }
    bool hasReference() const { return m_hasReference; }
    void setNamedValue(const QString& value);
    // Empty when no value was set, but also when an empty one was; hasNamedValue tells the two
    // apart.
    QString getNamedValue() const { return m_namedValue; }
    bool hasNamedValue() const { return m_hasNamedValue; }

    // Writes the signal as the "DevData..." attributes numbered index.
    void write(unsigned int index, I_AttributesSink& sink) const;

private:
    virtual void writeTraceData(const QString& attributeName, I_AttributesSink& sink) const = 0;

    std::shared_ptr<DeviceDataStatic> m_properties;
    // getReference returns this neutral factor until a reference is set.
    double m_reference = 1.0;
    bool m_hasReference = false;
    QString m_namedValue;
    bool m_hasNamedValue = false;
};

// A device signal with its raw samples.
template <typename T>
class DeviceDataT : public DeviceData
{
    static_assert(std::is_same_v<T, unsigned short> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                      std::is_same_v<T, double>,
                  "device traces hold unsigned short, int, float or double samples");

public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    // The trace is copied, so the caller's vector may change or go away afterwards.
    explicit DeviceDataT(std::shared_ptr<DeviceDataStatic> properties = std::make_shared<DeviceDataStatic>(),
                         const std::vector<T>& trace = {})
        : DeviceData(std::move(properties)), m_trace(trace)
    {
    }
    DeviceDataT(const DeviceDataT&) = default;
    // DeviceData declares copy operations but no move, so a move takes over only the samples and
    // copies the base part. The source therefore keeps a valid static record and its accessors
    // still work.
    DeviceDataT(DeviceDataT&&) = default;
    DeviceDataT& operator=(const DeviceDataT&) = default;
    DeviceDataT& operator=(DeviceDataT&&) = default;
    ~DeviceDataT() override = default;

    std::unique_ptr<DeviceData> clone() const override { return std::make_unique<DeviceDataT>(*this); }

    const std::vector<T>& getTraceData() const { return m_trace; }
    void setTraceData(const std::vector<T>& trace)
    {
        // getTraceData returns a reference to this very vector, so its result can come back here;
        // copying it onto itself would be pointless.
        if (&trace != &m_trace)
            m_trace = trace;
    }

    // Computed anew on each call and returned by value, so a caller that needs it repeatedly
    // should keep the result. An empty trace gives an empty vector.
    std::vector<double> getTraceDataScaled() const
    {
        std::vector<double> scaled;
        scaled.reserve(m_trace.size());
        for (const T& sample : m_trace)
            scaled.push_back(getScaleI().getScaled(static_cast<double>(sample)));
        return scaled;
    }

    // Works on the raw samples, without scaleI. Summing as double keeps integer samples from
    // overflowing or being truncated: 1 and 2 give 1.5. An empty trace gives 0.0 instead of a
    // division by zero, so only empty() tells it from a real average of 0.
    double getAverage() const
    {
        if (m_trace.empty())
            return 0.0;
        double sum = 0.0;
        for (const T& sample : m_trace)
            sum += static_cast<double>(sample);
        return sum / static_cast<double>(m_trace.size());
    }
    // A raw value like the average, with the same 0.0 for an empty trace, where dereferencing the
    // result of min_element would be undefined.
    double getMin() const
    {
        return m_trace.empty() ? 0.0 : static_cast<double>(*std::min_element(m_trace.begin(), m_trace.end()));
    }
    double getMax() const
    {
        return m_trace.empty() ? 0.0 : static_cast<double>(*std::max_element(m_trace.begin(), m_trace.end()));
    }

    std::size_t size() const { return m_trace.size(); }
    bool empty() const { return m_trace.empty(); }
    // Allows samples to be changed in place. Replacing the trace with setTraceData can invalidate
    // iterators obtained before.
    iterator begin() { return m_trace.begin(); }
    iterator end() { return m_trace.end(); }
    const_iterator begin() const { return m_trace.begin(); }
    const_iterator end() const { return m_trace.end(); }

private:
    // Every sample type, double included, goes out in its own array kind.
    void writeTraceData(const QString& attributeName, I_AttributesSink& sink) const override
    {
        // An empty trace leaves the attribute out altogether, so a reader has to take a missing
        // trace attribute as no samples.
        if (!m_trace.empty())
            sink.AddArray(attributeName, m_trace.size(), m_trace.data());
    }

    std::vector<T> m_trace;
};

// Keeps other source files from instantiating these classes implicitly; they link to the
// instantiations in DeviceData.cpp.
extern template class DeviceDataT<unsigned short>;
extern template class DeviceDataT<int>;
extern template class DeviceDataT<float>;
extern template class DeviceDataT<double>;

} // namespace RTE
