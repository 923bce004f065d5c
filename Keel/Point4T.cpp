/*
 * Stores, restores and prints the four-coordinate point. The class name and four keys written on
 * saving are the same ones looked up on loading, so a change to one side must be made on the
 * other. The instantiations at the end produce the code that other sources link to.
 */
#include "Keel/Point4T.h"

#include "Keel/Settings.h"

#include <ostream>

namespace Math {

template <typename T>
Storage::Settings& Point4T<T>::SerializeTo(Storage::Settings& node) const
{
    node.SetClass(QStringLiteral("point4D"));
    node.Set(QStringLiteral("X"), x);
    node.Set(QStringLiteral("Y"), y);
    node.Set(QStringLiteral("Z"), z);
    node.Set(QStringLiteral("T"), t);
    return node;
}

template <typename T>
void Point4T<T>::DeserializeFrom(const Storage::Settings& node)
{
    // The class check comes first, so a stored three-dimensional point is not read as one with a
    // missing time; it yields all zeros.
    if (!node.IsClass(QStringLiteral("point4D"))) {
        x = y = z = t = T(0);
        return;
    }
    x = node.Get(QStringLiteral("X"), T(0));
    y = node.Get(QStringLiteral("Y"), T(0));
    z = node.Get(QStringLiteral("Z"), T(0));
    t = node.Get(QStringLiteral("T"), T(0));
}

template <typename T>
std::ostream& operator<<(std::ostream& stream, const Point4T<T>& point)
{
    return stream << "(" << point.x << "," << point.y << "," << point.z << "," << point.t << ")";
}

// These six types match the static_assert and the extern list in the header.
template struct Point4T<unsigned char>;
template struct Point4T<unsigned short>;
template struct Point4T<int>;
template struct Point4T<unsigned int>;
template struct Point4T<float>;
template struct Point4T<double>;

// The stream operator is no member, so the struct instantiations above leave it out.
template std::ostream& operator<<(std::ostream&, const Point4T<unsigned char>&);
template std::ostream& operator<<(std::ostream&, const Point4T<unsigned short>&);
template std::ostream& operator<<(std::ostream&, const Point4T<int>&);
template std::ostream& operator<<(std::ostream&, const Point4T<unsigned int>&);
template std::ostream& operator<<(std::ostream&, const Point4T<float>&);
template std::ostream& operator<<(std::ostream&, const Point4T<double>&);

} // namespace Math
