/*
 * Holds the template bodies that the header only declares and instantiates them for six coordinate
 * types. A further type needs an entry in both lists here, in both extern lists of the header and
 * in its static_assert.
 */
#include "Keel/Point2T.h"

#include "Keel/Settings.h"

#include <ostream>

namespace Math {

template <typename T>
Storage::Settings& Point2T<T>::SerializeTo(Storage::Settings& node) const
{
    node.SetClass(QStringLiteral("point2D"));
    node.Set(QStringLiteral("X"), x);
    node.Set(QStringLiteral("Y"), y);
    return node;
}

template <typename T>
void Point2T<T>::DeserializeFrom(const Storage::Settings& node)
{
    // The class name decides which keys are read, as the two forms differ in the case of their
    // keys.
    if (node.IsClass(QStringLiteral("point2D"))) {
        x = node.Get(QStringLiteral("X"), T(0));
        y = node.Get(QStringLiteral("Y"), T(0));
    } else if (node.IsClass(QStringLiteral("Point2"))) {
        // The older form, read but never written.
        x = node.Get(QStringLiteral("x"), T(0));
        y = node.Get(QStringLiteral("y"), T(0));
    } else {
        // An unknown class resets the point to the origin instead of keeping the old coordinates.
        x = y = T(0);
    }
}

template <typename T>
std::ostream& operator<<(std::ostream& stream, const Point2T<T>& point)
{
    return stream << "(" << point.x << "," << point.y << ")";
}

template struct Point2T<unsigned char>;
template struct Point2T<unsigned short>;
template struct Point2T<int>;
template struct Point2T<unsigned int>;
template struct Point2T<float>;
template struct Point2T<double>;

// The stream operator is a free template, so instantiating the struct does not cover it and it
// needs its own list.
template std::ostream& operator<<(std::ostream&, const Point2T<unsigned char>&);
template std::ostream& operator<<(std::ostream&, const Point2T<unsigned short>&);
template std::ostream& operator<<(std::ostream&, const Point2T<int>&);
template std::ostream& operator<<(std::ostream&, const Point2T<unsigned int>&);
template std::ostream& operator<<(std::ostream&, const Point2T<float>&);
template std::ostream& operator<<(std::ostream&, const Point2T<double>&);

} // namespace Math
