/*
 * Adapts an attribute set to the sink interface in both directions. The Add and AddArray calls
 * write into the set given at construction, and copyTo walks the same set and feeds another sink.
 * Lists keep their element type both ways through the store and replay templates, while other
 * values leave as text.
 */
#include "Tessera/DataObjectAttributeSink.h"

#include "Tessera/Attributes.h"

#include "Keel/Exception.h"

#include <vector>

namespace DataObjects {

namespace {

// The values are copied into a vector, so the caller's array need not outlive the call. A null
// pointer is accepted only with a count of 0, which stores an empty list.
template <class T>
void store(Attributes& target, const QString& name, unsigned long long count, const T* values)
{
    RTE_EXPECTS(count == 0 || values != nullptr);
    target.setAttributeValue(name.toStdString(), std::vector<T>(values, values + count));
}

// The pointer handed to the sink refers to a local copy and is valid only during the AddArray
// call.
template <class T>
void replay(RTE::I_AttributesSink& sink, const QString& name, const AttributeValue& value)
{
    const std::vector<T> list = value.value<std::vector<T>>();
    sink.AddArray(name, list.size(), list.data());
}

} // namespace

// Only a reference is kept, so the target must outlive this sink.
DataObjectAttributeSink::DataObjectAttributeSink(Attributes& target) : m_target(target) {}

DataObjectAttributeSink::~DataObjectAttributeSink() = default;

void DataObjectAttributeSink::Add(const QString& name, const QString& value)
{
    m_target.setAttributeValue(name.toStdString(), value);
}

void DataObjectAttributeSink::AddArray(const QString& name, unsigned long long count, const double* values)
{
    store(m_target, name, count, values);
}

void DataObjectAttributeSink::AddArray(const QString& name, unsigned long long count, const float* values)
{
    store(m_target, name, count, values);
}

void DataObjectAttributeSink::AddArray(const QString& name, unsigned long long count, const int* values)
{
    store(m_target, name, count, values);
}

void DataObjectAttributeSink::AddArray(const QString& name, unsigned long long count, const unsigned short* values)
{
    store(m_target, name, count, values);
}

void DataObjectAttributeSink::copyTo(RTE::I_AttributesSink* attributesSink) const
{
    RTE_EXPECTS(attributesSink != nullptr);
    for (const Attribute& attribute : m_target.toStdVector()) {
        const AttributeValue& value = attribute.value;
        // Empty lists are dropped here, although store accepts them.
        if (value.Count() == 0)
            continue;
        const QString name = QString::fromStdString(attribute.name);
        switch (value.GetType()) {
        case AttributeValue::UInt16List:
            replay<unsigned short>(*attributesSink, name, value);
            break;
        case AttributeValue::Int32List:
            replay<int>(*attributesSink, name, value);
            break;
        case AttributeValue::FloatList:
            replay<float>(*attributesSink, name, value);
            break;
        case AttributeValue::DoubleList:
            replay<double>(*attributesSink, name, value);
            break;
        // A number sent on as text into another sink of this class is stored there as a QString,
        // not as a number.
        default:
            attributesSink->Add(name, value.value<QString>());
            break;
        }
    }
}

} // namespace DataObjects
