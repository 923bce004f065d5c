/*
 * Holds the two-component vector's members that need the maths, stream or settings headers, and
 * compiles them for a fixed list of number types. Normalized() works through Normalize() on a
 * copy, and the stream operator goes through ToString().
 */
#include "Keel/Vector2T.h"

#include "Keel/Settings.h"

#include <cmath>
#include <locale>
#include <ostream>
#include <sstream>

namespace Math {

template <typename T>
Vector2T<T>& Vector2T<T>::Normalize()
{
    // (3, 4) gives 25 and length 5: double components become 0.6 and 0.8, while int components
    // both truncate to 0.
    const auto squared = Private::Square(x) + Private::Square(y);
    if (squared == 0)
        return *this;
    const auto length = std::sqrt(squared);
    x = Private::DivideByLength(x, length);
    y = Private::DivideByLength(y, length);
    return *this;
}

template <typename T>
Vector2T<T> Vector2T<T>::Normalized() const
{
    Vector2T copy(*this);
    return copy.Normalize();
}

template <typename T>
std::string Vector2T<T>::ToString() const
{
    std::ostringstream text;
    // The classic locale keeps the point as decimal separator and groups no digits, whatever the
    // global locale is.
    text.imbue(std::locale::classic());
    text << "( " << x << ", " << y << ")";
    return text.str();
}

template <typename T>
Storage::Settings& Vector2T<T>::SerializeTo(Storage::Settings& node) const
{
    node.SetClass(QStringLiteral("Vector2D"));
    node.Set(QStringLiteral("V1"), x);
    node.Set(QStringLiteral("V2"), y);
    return node;
}

template <typename T>
void Vector2T<T>::DeserializeFrom(const Storage::Settings& node)
{
    // Both components are assigned, with zero passed as the default, so no earlier value survives.
    x = node.Get(QStringLiteral("V1"), T(0));
    y = node.Get(QStringLiteral("V2"), T(0));
}

template <typename T>
std::ostream& operator<<(std::ostream& stream, const Vector2T<T>& vector)
{
    // The stream's own precision and locale have no effect on the numbers, and a set width pads
    // the whole text.
    return stream << vector.ToString();
}

// The template bodies are visible only here, so a further type needs a line here and an extern one
// in the header.
template class Vector2T<short>;
template class Vector2T<unsigned short>;
template class Vector2T<int>;
template class Vector2T<unsigned int>;
template class Vector2T<float>;
template class Vector2T<double>;

template std::ostream& operator<<(std::ostream&, const Vector2T<short>&);
template std::ostream& operator<<(std::ostream&, const Vector2T<unsigned short>&);
template std::ostream& operator<<(std::ostream&, const Vector2T<int>&);
template std::ostream& operator<<(std::ostream&, const Vector2T<unsigned int>&);
template std::ostream& operator<<(std::ostream&, const Vector2T<float>&);
template std::ostream& operator<<(std::ostream&, const Vector2T<double>&);

} // namespace Math
