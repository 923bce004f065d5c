#pragma once

#include "Tessera/DataType.h"
#include "Tessera/ImageDataVariant.h"

#include "Keel/Exception.h"
#include "Stratum/tests/TestSupport.h"

#include <QString>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <type_traits>
#include <vector>

// The message of the exception of class E that action raises; another class or none
// gives a text that names what happened instead.
template <class E>
QString RaisedBy(const std::function<void()>& action)
{
    try {
        action();
    } catch (const RTE::Exception& e) {
        if constexpr (std::is_same_v<E, RTE::Exception>)
            return e.message();
        else if (dynamic_cast<const E*>(&e) != nullptr)
            return e.message();
        return QStringLiteral("<other class: ") + e.message() + QStringLiteral(">");
    }
    return QStringLiteral("<no exception>");
}

// Equal values, NaN equal to NaN and the sign of zero compared.
inline bool SameValue(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// Values of one pixel type and what they become in another.
struct ConversionCase
{
    DataObjects::E_DataType from;
    std::vector<double> values;
    DataObjects::E_DataType to;
    std::vector<double> expected;
};

inline void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << "type " << int(c.from) << " -> type " << int(c.to) << ':';
    for (double v : c.values)
        *os << ' ' << v;
}

// Image data that claims a pixel type outside the six.
class ForeignData : public DataObjects::ImageDataVariant
{
public:
    explicit ForeignData(int type) : m_type(type) {}
    const Math::Size2T<unsigned int>& GetSize() const override { return m_size; }
    unsigned int GetWidth() const override { return 1; }
    unsigned int GetHeight() const override { return 1; }
    std::unique_ptr<DataObjects::ImageDataVariant> CreateCopy() const override { return nullptr; }
    DataObjects::E_DataType GetDataType() const override { return DataObjects::E_DataType(m_type); }
    bool HasOwnerShip() const override { return true; }
    void Assign(const DataObjects::ImageDataVariant&) override {}

private:
    int m_type;
    Math::Size2T<unsigned int> m_size{1, 1};
};
