/*
 * Builds tagged values, turns them into text or numbers, and restores them from stored text. A
 * constructor puts the data into a QVariant and records its kind in m_type, which later decides
 * how the data is read. Scalar conversions to numbers go through toStdString and a double, while a
 * list becomes a number just when it has one element. SerializeTo writes the kind and the toString
 * text; DeserializeFrom sets the kind first and lets fromString parse the text accordingly.
 * Equality also compares kind and text.
 */
#include "Tessera/AttributeValue.h"

#include "Keel/Exception.h"
#include "Keel/Settings.h"

#include <boost/lexical_cast/try_lexical_convert.hpp>
#include <boost/numeric/conversion/cast.hpp>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <type_traits>

namespace DataObjects {

namespace {

// Gives a pointer into the variant when it holds exactly T, otherwise null; no conversion is
// tried. The pointer stays valid only while the variant lives unchanged. Callers use it both to
// tell std::string from QString contents and to detect a payload that does not fit the kind.
template <class T>
const T* held(const QVariant& variant)
{
    return variant.metaType() == QMetaType::fromType<T>() ? static_cast<const T*>(variant.constData()) : nullptr;
}

// Keeps the bytes before the first NUL, or all of them if there is none, so "ab\0cd" becomes "ab".
std::string upToNul(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return std::string(bytes.constData(), nul < 0 ? std::size_t(bytes.size()) : std::size_t(nul));
}

// Enough digits after the point to show the fractional part as its shortest text does.
template <class T>
void writeFloating(std::ostringstream& out, T x)
{
    // The fraction is printed on its own to count its digits: 2.25 gives "0.25", four characters
    // less the two of "0.", so two digits. A whole number such as 3 gives "0", hence -1, which is
    // raised to 0 and prints "3". Fixed notation then keeps large values free of exponents.
    std::ostringstream fraction;
    fraction.imbue(std::locale::classic());
    fraction << T(std::fabs(x - std::trunc(x)));
    const auto digits = static_cast<std::streamsize>(fraction.str().size()) - 2;
    out << std::fixed << std::setprecision(digits > 0 ? digits : 0) << x;
}

template <class T>
std::string listText(const std::vector<T>& list)
{
    std::ostringstream out;
    // The classic locale writes a point for decimals and no digit grouping. A locale with decimal
    // or grouping commas would produce text that partsOf splits in the wrong places.
    out.imbue(std::locale::classic());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            out << ',';
        if constexpr (std::is_floating_point_v<T>)
            writeFloating(out, list[i]);
        else
            out << list[i];
    }
    return out.str();
}

// Converts with a range check: boost::numeric_cast drops the fraction and throws when the result
// does not fit. For T = unsigned char, 3.9 becomes 3 and 300 throws.
template <class T, class S>
T rangeChecked(S x)
{
    if constexpr (std::is_integral_v<T> && std::is_floating_point_v<S>) {
        // Not-a-number passes the range test but has no integer value.
        if (std::isnan(x))
            return T(0);
    }
    return boost::numeric_cast<T>(x);
}

// Reverses listText: splits at commas and reads each part with the given function. Empty text must
// return early, because splitting it would yield one empty part and turn an empty list into {0}.
template <class T>
std::vector<T> partsOf(const QString& text, T (*read)(const QString&, bool*))
{
    std::vector<T> list;
    if (text.isEmpty())
        return list;
    // Empty parts are kept and unreadable ones become 0, so later elements hold their index:
    // "1,,x,4" reads as {1, 0, 0, 4}.
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    list.reserve(std::size_t(parts.size()));
    for (const QString& part : parts) {
        bool ok = false;
        const T number = read(part, &ok);
        list.push_back(ok ? number : T(0));
    }
    return list;
}

// This and the next three readers share one signature, which lets partsOf take them as plain
// function pointers. Base 10 makes text such as "0x10" fail instead of being read as hexadecimal.
unsigned short readUInt16(const QString& text, bool* ok)
{
    return static_cast<unsigned short>(text.toUInt(ok, 10));
}

int readInt(const QString& text, bool* ok)
{
    return text.toInt(ok, 10);
}

float readFloat(const QString& text, bool* ok)
{
    return text.toFloat(ok);
}

double readDouble(const QString& text, bool* ok)
{
    return text.toDouble(ok);
}

} // namespace

AttributeValue::AttributeValue() = default;

// Text given as QString stays a QString and text given as std::string stays a std::string, though
// both have kind String. Code that reads a String must therefore handle both payloads.
AttributeValue::AttributeValue(const QString& value) : m_value(value), m_type(String) {}

AttributeValue::AttributeValue(const std::string& value) : m_value(QVariant::fromValue(value)), m_type(String) {}

// A null pointer becomes an empty text of kind String, not a Null value, so storing it in an
// attribute set does not remove the name.
AttributeValue::AttributeValue(const char* value)
    : m_value(QVariant::fromValue(value ? std::string(value) : std::string())), m_type(String)
{
}

// The 8-bit and 16-bit kinds are held as int, which gives their text as digits; only m_type
// remembers the original width. The constructors for unsigned char and unsigned short do the same,
// and fromString restores the same payload type.
AttributeValue::AttributeValue(const signed char& value) : m_value(int(value)), m_type(Int8) {}

AttributeValue::AttributeValue(const short& value) : m_value(int(value)), m_type(Int16) {}

AttributeValue::AttributeValue(const int& value) : m_value(value), m_type(Int32) {}

AttributeValue::AttributeValue(const long long& value) : m_value(qlonglong(value)), m_type(Int64) {}

AttributeValue::AttributeValue(const unsigned char& value) : m_value(int(value)), m_type(UInt8) {}

AttributeValue::AttributeValue(const unsigned short& value) : m_value(int(value)), m_type(UInt16) {}

AttributeValue::AttributeValue(const unsigned int& value) : m_value(uint(value)), m_type(UInt32) {}

AttributeValue::AttributeValue(const unsigned long long& value) : m_value(qulonglong(value)), m_type(UInt64) {}

AttributeValue::AttributeValue(const float& value) : m_value(value), m_type(Float) {}

AttributeValue::AttributeValue(const double& value) : m_value(value), m_type(Double) {}

// QVariant can carry the vectors because the header registers them with Q_DECLARE_METATYPE.
AttributeValue::AttributeValue(const std::vector<unsigned short>& value)
    : m_value(QVariant::fromValue(value)), m_type(UInt16List)
{
}

AttributeValue::AttributeValue(const std::vector<int>& value) : m_value(QVariant::fromValue(value)), m_type(Int32List) {}

AttributeValue::AttributeValue(const std::vector<float>& value) : m_value(QVariant::fromValue(value)), m_type(FloatList)
{
}

AttributeValue::AttributeValue(const std::vector<double>& value)
    : m_value(QVariant::fromValue(value)), m_type(DoubleList)
{
}

bool AttributeValue::isFloatingPoint() const
{
    return m_type == Float || m_type == Double || m_type == FloatList || m_type == DoubleList;
}

// Number of elements: the list length for lists, 1 for scalars, 0 for Null. A list kind whose
// payload has another type also counts 0, which value() relies on.
unsigned long long AttributeValue::Count() const
{
    switch (m_type) {
    case UInt16List:
        if (const auto* list = held<std::vector<unsigned short>>(m_value))
            return list->size();
        return 0;
    case Int32List:
        if (const auto* list = held<std::vector<int>>(m_value))
            return list->size();
        return 0;
    case FloatList:
        if (const auto* list = held<std::vector<float>>(m_value))
            return list->size();
        return 0;
    case DoubleList:
        if (const auto* list = held<std::vector<double>>(m_value))
            return list->size();
        return 0;
    default:
        return IsScalar() ? 1 : 0;
    }
}

// Gives the text form that is stored and compared. Null and unknown kinds give an empty string.
QString AttributeValue::toString() const
{
    if (m_type < String || m_type > DoubleList)
        return QString();
    if (IsScalar()) {
        // A std::string payload is read as Latin-1 and ends at its first NUL; a QString payload
        // passes through unchanged.
        if (const auto* text = held<std::string>(m_value))
            return QString::fromLatin1(upToNul(QByteArray::fromStdString(*text)));
        return m_value.toString();
    }
    return QString::fromLatin1(toStdString());
}

// The 8-bit counterpart of toString. A std::string payload is returned whole, embedded NULs
// included, while other scalars go through Latin-1, which cannot represent characters above
// U+00FF, and end at the first NUL.
std::string AttributeValue::toStdString() const
{
    if (IsScalar()) {
        if (const auto* text = held<std::string>(m_value))
            return *text;
        return upToNul(m_value.toString().toLatin1());
    }
    switch (m_type) {
    case UInt16List:
        if (const auto* list = held<std::vector<unsigned short>>(m_value))
            return listText(*list);
        break;
    case Int32List:
        if (const auto* list = held<std::vector<int>>(m_value))
            return listText(*list);
        break;
    case FloatList:
        if (const auto* list = held<std::vector<float>>(m_value))
            return listText(*list);
        break;
    case DoubleList:
        if (const auto* list = held<std::vector<double>>(m_value))
            return listText(*list);
        break;
    default:
        break;
    }
    return std::string();
}

// Reads the value as a number. Scalars of every kind take the route text, double, T, so the String
// "12.7" read as int gives 12. Null throws, and so does a number outside the range of T.
template <class T>
T AttributeValue::value() const
{
    if (IsNull())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Attribute value is null."));
    if (IsScalar()) {
        double number = 0.0;
        // Text that is not a number, including empty text, yields 0 instead of an exception.
        if (!boost::conversion::try_lexical_convert(toStdString(), number))
            return T(0);
        if constexpr (std::is_same_v<T, double>)
            return number;
        else
            return rangeChecked<T>(number);
    }
    // Count() is 1 only if the payload really is the list type named by the kind, so once this
    // check has passed, held() cannot return null in the cases below. An unknown kind counts 0 and
    // is refused here too.
    RTE_VERIFY(Count() == 1, QStringLiteral("List is not convertible."));
    switch (m_type) {
    case UInt16List:
        return rangeChecked<T>(held<std::vector<unsigned short>>(m_value)->front());
    case Int32List:
        return rangeChecked<T>(held<std::vector<int>>(m_value)->front());
    case FloatList:
        return rangeChecked<T>(held<std::vector<float>>(m_value)->front());
    case DoubleList:
        return rangeChecked<T>(held<std::vector<double>>(m_value)->front());
    default:
        RTE_THROW(RTE::NotImplemented, QStringLiteral("Unknown list type of attribute value."));
    }
}

// The template body lives in this file, so other files can link only the types instantiated here.
// A new number type needs a line here and a matching extern line in the header.
template signed char AttributeValue::value<signed char>() const;
template unsigned char AttributeValue::value<unsigned char>() const;
template short AttributeValue::value<short>() const;
template unsigned short AttributeValue::value<unsigned short>() const;
template int AttributeValue::value<int>() const;
template unsigned int AttributeValue::value<unsigned int>() const;
template long AttributeValue::value<long>() const;
template unsigned long AttributeValue::value<unsigned long>() const;
template long long AttributeValue::value<long long>() const;
template unsigned long long AttributeValue::value<unsigned long long>() const;
template float AttributeValue::value<float>() const;
template double AttributeValue::value<double>() const;

// Truth has its own rules and does not use the numeric route. Unlike the number conversions it
// refuses lists even when they have one element.
template <>
bool AttributeValue::value<bool>() const
{
    if (IsNull())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Attribute value is null."));
    RTE_VERIFY(IsScalar(), QStringLiteral("List is not convertible."));
    if (const auto* text = held<std::string>(m_value)) {
        bool truth = false;
        // Boost reads only the numerals 0 and 1 as bool, so the texts "true" and "2" both give
        // false here.
        return boost::conversion::try_lexical_convert(*text, truth) && truth;
    }
    if (!m_value.canConvert<bool>())
        return false;
    // The integer test alone would miss a value such as 0.25, which becomes 0 as an int; the float
    // test below catches it.
    if (m_value.toInt() != 0)
        return true;
    const float number = m_value.toFloat();
    return number != 0.0f || std::isnan(number);
}

// Works for lists as well, giving the comma-separated text; only Null is refused.
template <>
std::string AttributeValue::value<std::string>() const
{
    if (IsNull())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Attribute value is null."));
    return toStdString();
}

template <>
QString AttributeValue::value<QString>() const
{
    if (IsNull())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Attribute value is null."));
    return toString();
}

// List reads demand the exact element type: a UInt16List cannot be read as a vector of int. Null
// and scalars fail the same check, because their kind is not the list kind. The result is a copy.
template <>
std::vector<unsigned short> AttributeValue::value<std::vector<unsigned short>>() const
{
    const auto* list = held<std::vector<unsigned short>>(m_value);
    RTE_VERIFY(m_type == UInt16List && list, QStringLiteral("Not convertible"));
    return *list;
}

template <>
std::vector<int> AttributeValue::value<std::vector<int>>() const
{
    const auto* list = held<std::vector<int>>(m_value);
    RTE_VERIFY(m_type == Int32List && list, QStringLiteral("Not convertible"));
    return *list;
}

template <>
std::vector<float> AttributeValue::value<std::vector<float>>() const
{
    const auto* list = held<std::vector<float>>(m_value);
    RTE_VERIFY(m_type == FloatList && list, QStringLiteral("Not convertible"));
    return *list;
}

template <>
std::vector<double> AttributeValue::value<std::vector<double>>() const
{
    const auto* list = held<std::vector<double>>(m_value);
    RTE_VERIFY(m_type == DoubleList && list, QStringLiteral("Not convertible"));
    return *list;
}

// Kinds must match before the texts are compared, so Int32 5 differs from Int64 5, while a String
// made from QString equals one made from std::string with the same text. Comparing text also makes
// two NaN values of one kind equal.
bool AttributeValue::operator==(const AttributeValue& other) const
{
    return m_type == other.m_type && toString() == other.toString();
}

std::unique_ptr<AttributeValue> AttributeValue::Clone() const
{
    return std::make_unique<AttributeValue>(*this);
}

Storage::Settings& AttributeValue::SerializeTo(Storage::Settings& settings) const
{
    settings.Set(QStringLiteral("TypeId"), static_cast<int>(m_type));
    settings.Set(QStringLiteral("ValueId"), toString());
    return settings;
}

void AttributeValue::DeserializeFrom(const Storage::Settings& settings)
{
    // The kind must be set before fromString runs, since it selects the parser. A missing "TypeId"
    // reads as 0, which is Null.
    m_type = static_cast<Type>(settings.Get(QStringLiteral("TypeId"), 0));
    fromString(settings.Get(QStringLiteral("ValueId"), QString()));
}

// Parses the text according to the current m_type, which the caller must have set. A scalar number
// that does not parse leaves m_value as it was; Null and unknown kinds ignore the text.
void AttributeValue::fromString(const QString& text)
{
    bool ok = false;
    switch (m_type) {
    case String:
        m_value = text;
        return;
    case Int8:
    case Int16: {
        const int number = text.toInt(&ok, 10);
        if (ok)
            m_value = m_type == Int8 ? int(static_cast<signed char>(number)) : int(static_cast<short>(number));
        return;
    }
    case Int32: {
        const int number = text.toInt(&ok, 10);
        if (ok)
            m_value = number;
        return;
    }
    case Int64: {
        const qlonglong number = text.toLongLong(&ok, 10);
        if (ok)
            m_value = number;
        return;
    }
    case UInt8:
    case UInt16: {
        const uint number = text.toUInt(&ok, 10);
        // Values above the range are clamped: 300 stored as UInt8 becomes 255, and 70000 stored as
        // UInt16 becomes 65535. The cast to int matches the payload the constructors create.
        if (ok)
            m_value = int(std::min(number, m_type == UInt8 ? 255u : 65535u));
        return;
    }
    case UInt32: {
        const uint number = text.toUInt(&ok, 10);
        if (ok)
            m_value = number;
        return;
    }
    case UInt64: {
        const qulonglong number = text.toULongLong(&ok, 10);
        if (ok)
            m_value = number;
        return;
    }
    case Float: {
        const float number = text.toFloat(&ok);
        if (ok)
            m_value = number;
        return;
    }
    case Double: {
        const double number = text.toDouble(&ok);
        if (ok)
            m_value = number;
        return;
    }
    case UInt16List:
        // List parsing never fails as a whole, so the payload is replaced even when single parts
        // are unreadable.
        m_value = QVariant::fromValue(partsOf<unsigned short>(text, readUInt16));
        return;
    case Int32List:
        m_value = QVariant::fromValue(partsOf<int>(text, readInt));
        return;
    case FloatList:
        m_value = QVariant::fromValue(partsOf<float>(text, readFloat));
        return;
    case DoubleList:
        m_value = QVariant::fromValue(partsOf<double>(text, readDouble));
        return;
    default:
        return;
    }
}

} // namespace DataObjects
