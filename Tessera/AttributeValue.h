/*
 * Declares a copyable value that pairs a QVariant payload with a kind tag. The tag, not the
 * payload's own type, answers what the value is, and constructors and deserialization set both
 * members together. Conversions are templates whose bodies stay in the source file, so this header
 * lists the types they can be used with. Constructors are implicit, which lets callers pass plain
 * numbers, texts and vectors where an attribute value is expected.
 */
#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Registers the payload types that QVariant does not know by itself; fromValue and the exact type
// comparison in held() work on these types.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::vector<uint16_t>)
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(std::vector<float>)
Q_DECLARE_METATYPE(std::vector<double>)

namespace Storage {
class Settings;
}

namespace DataObjects {

// One attribute value: a number, a text or a list of numbers, tagged with its kind.
// Numbers travel between kinds through their text; the text is also the stored form.
class AttributeValue
{
public:
    // The numbers are written to settings as "TypeId", so changing one would make stored values
    // read as another kind. Their order matters too: String to Double is the scalar range, and
    // list kinds come after Double. The fixed underlying type allows any stored int to be cast to
    // Type, even one without an enumerator.
    enum Type : std::int32_t {
        Null = 0,
        String = 1,
        Int8 = 2,
        Int16 = 3,
        Int32 = 4,
        Int64 = 5,
        UInt8 = 6,
        UInt16 = 7,
        UInt32 = 8,
        UInt64 = 9,
        Float = 10,
        Double = 11,
        UInt16List = 12,
        Int32List = 13,
        FloatList = 14,
        DoubleList = 15
    };

    // Creates a Null value, which an attribute set treats as a name that is not there.
    AttributeValue();
    AttributeValue(const QString& value);
    AttributeValue(const std::string& value);
    // Needed for string literals: a pointer converts to bool more readily than to a string class,
    // so without this overload a literal would pick the deleted bool constructor.
    AttributeValue(const char* value);
    AttributeValue(const signed char& value);
    AttributeValue(const short& value);
    AttributeValue(const int& value);
    AttributeValue(const long long& value);
    AttributeValue(const unsigned char& value);
    AttributeValue(const unsigned short& value);
    AttributeValue(const unsigned int& value);
    AttributeValue(const unsigned long long& value);
    AttributeValue(const float& value);
    AttributeValue(const double& value);
    AttributeValue(const std::vector<unsigned short>& value);
    AttributeValue(const std::vector<int>& value);
    AttributeValue(const std::vector<float>& value);
    AttributeValue(const std::vector<double>& value);
    // These would otherwise slip in through integer promotion as another kind.
    AttributeValue(const bool&) = delete;
    AttributeValue(const char&) = delete;
    // The width of long differs between platforms, so callers must choose int or long long when
    // storing. Reading with value<long>() is still possible.
    AttributeValue(const long&) = delete;
    AttributeValue(const unsigned long&) = delete;

    AttributeValue(const AttributeValue&) = default;
    AttributeValue& operator=(const AttributeValue&) = default;
    ~AttributeValue() = default;

    Type GetType() const { return m_type; }
    bool IsNull() const { return m_type == Null; }
    bool IsScalar() const { return m_type >= String && m_type <= Double; }
    // Together with IsNull and IsScalar this covers every possible tag exactly once. Tags outside
    // the enumeration therefore count as lists; they have Count() 0 and value() refuses them.
    bool IsList() const { return m_type < Null || m_type > Double; }
    template <class T>
    bool IsList() const;
    // True for Float and Double, both as scalars and as lists.
    bool isFloatingPoint() const;
    unsigned long long Count() const;

    // The value converted to T; throws where the conversion is refused.
    template <class T>
    T value() const;

    QString toString() const;
    std::string toStdString() const;

    bool operator==(const AttributeValue& other) const;
    bool operator!=(const AttributeValue& other) const { return !(*this == other); }

    std::unique_ptr<AttributeValue> Clone() const;

    // Settings form: "TypeId" (kind code) and "ValueId" (text) in a settings node.
    Storage::Settings& SerializeTo(Storage::Settings& settings) const;
    // Replaces kind and payload; meant for a node that SerializeTo has filled.
    void DeserializeFrom(const Storage::Settings& settings);

private:
    void fromString(const QString& text);

    // The payload. For kind String it may be a QString or a std::string, and the small integer
    // kinds are held as int.
    QVariant m_value;
    // Decides how m_value is read, so the two must change together.
    Type m_type = Null;
};

// Asks for one exact element type, so a UInt16List is not an IsList<int>(). The general template
// has no body; only the element types specialised here can be used.
template <>
inline bool AttributeValue::IsList<unsigned short>() const
{
    return m_type == UInt16List;
}

template <>
inline bool AttributeValue::IsList<int>() const
{
    return m_type == Int32List;
}

template <>
inline bool AttributeValue::IsList<float>() const
{
    return m_type == FloatList;
}

template <>
inline bool AttributeValue::IsList<double>() const
{
    return m_type == DoubleList;
}

// Tells including files that these instantiations exist elsewhere. The list mirrors the one in the
// source file.
extern template signed char AttributeValue::value<signed char>() const;
extern template unsigned char AttributeValue::value<unsigned char>() const;
extern template short AttributeValue::value<short>() const;
extern template unsigned short AttributeValue::value<unsigned short>() const;
extern template int AttributeValue::value<int>() const;
extern template unsigned int AttributeValue::value<unsigned int>() const;
extern template long AttributeValue::value<long>() const;
extern template unsigned long AttributeValue::value<unsigned long>() const;
extern template long long AttributeValue::value<long long>() const;
extern template unsigned long long AttributeValue::value<unsigned long long>() const;
extern template float AttributeValue::value<float>() const;
extern template double AttributeValue::value<double>() const;

// These types do not use the numeric conversion. The language requires a specialisation to be
// declared before any use that would instantiate the general template.
template <>
bool AttributeValue::value<bool>() const;
template <>
std::string AttributeValue::value<std::string>() const;
template <>
QString AttributeValue::value<QString>() const;
template <>
std::vector<unsigned short> AttributeValue::value<std::vector<unsigned short>>() const;
template <>
std::vector<int> AttributeValue::value<std::vector<int>>() const;
template <>
std::vector<float> AttributeValue::value<std::vector<float>>() const;
template <>
std::vector<double> AttributeValue::value<std::vector<double>>() const;

} // namespace DataObjects
