#pragma once

// Attribute sinks that write what an attribute producer hands them straight into the attributes
// of a buffer or of one frame. Header code: the set library compiles the two instances.

#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/DataType.h"

#include "Keel/Exception.h"
#include "Keel/I_AttributesSink.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <string>

namespace BufferApi {

class I_Buffer;
class I_Frame;

namespace Private {

// Over one buffer or frame, which must outlive the sink. Names go in as UTF-8, the encoding of
// attribute names in the buffer library; an array attribute replaces whatever held its name.
template <class Accessor, class Owner>
class C_AttributeSink : public RTE::I_AttributesSink
{
public:
    explicit C_AttributeSink(Owner* owner) : m_attributes(owner) {}

    void Add(const QString& name, const QString& value) override
    {
        RTE_VERIFY(m_attributes.SetString(Key(name), value), QStringLiteral("Can't add/create the string attribute."));
    }
    void AddArray(const QString& name, unsigned long long count, const double* values) override
    {
        AddValues(name, count, DT_DOUBLE, values, "double");
    }
    void AddArray(const QString& name, unsigned long long count, const float* values) override
    {
        AddValues(name, count, DT_FLOAT, values, "float");
    }
    void AddArray(const QString& name, unsigned long long count, const int* values) override
    {
        AddValues(name, count, DT_INT32, values, "int32");
    }
    void AddArray(const QString& name, unsigned long long count, const unsigned short* values) override
    {
        AddValues(name, count, DT_WORD, values, "word");
    }

private:
    static std::string Key(const QString& name) { return name.toUtf8().toStdString(); }

    void AddValues(const QString& name, unsigned long long count, E_DataType type, const void* values,
                   const char* typeWord)
    {
        // An array attribute holds at most 2^32 - 1 values: more would be cut, so they are refused.
        // An empty array has no values to point at; the setter is handed a place that it never reads.
        static constexpr double nothing = 0;
        const bool added = count <= std::numeric_limits<std::uint32_t>::max() &&
                           m_attributes.SetArray(Key(name), std::uint32_t(count), type,
                                                 count == 0 ? &nothing : values);
        RTE_VERIFY(added, QStringLiteral("Can't create the %1 array attribute.").arg(QLatin1String(typeWord)));
    }

    Accessor m_attributes;
};

using C_FrameAttributeSink = C_AttributeSink<C_FrameAttributes, I_Frame>;
using C_BufferAttributeSink = C_AttributeSink<C_BufferAttributes, I_Buffer>;

extern template class C_AttributeSink<C_FrameAttributes, I_Frame>;
extern template class C_AttributeSink<C_BufferAttributes, I_Buffer>;

} // namespace Private

} // namespace BufferApi
