/*
 * Stores a size in space and time under four keys, reads it back and prints it; the bodies are
 * compiled here for the four types that the header declares as extern.
 */
#include "Keel/Size4T.h"

#include "Keel/Settings.h"

#include <ostream>

namespace Math {

template <typename T>
Storage::Settings& Size4T<T>::SerializeTo(Storage::Settings& node) const
{
    node.Set(QStringLiteral("Width"), width);
    node.Set(QStringLiteral("Height"), height);
    node.Set(QStringLiteral("Depth"), depth);
    node.Set(QStringLiteral("Time"), time);
    return node;
}

template <typename T>
void Size4T<T>::DeserializeFrom(const Storage::Settings& node)
{
    // The keys have to match those written by SerializeTo letter for letter, since a differing one
    // would quietly read as 0.
    width = node.Get(QStringLiteral("Width"), T(0));
    height = node.Get(QStringLiteral("Height"), T(0));
    depth = node.Get(QStringLiteral("Depth"), T(0));
    time = node.Get(QStringLiteral("Time"), T(0));
}

template <typename T>
std::ostream& operator<<(std::ostream& stream, const Size4T<T>& size)
{
    // The values are labelled: 4, 3, 2 and 1 print as "(width: 4 height: 3 depth: 2 time: 1)",
    // unlike the bare "4 x 3 x 2" of Size3T.
    return stream << "(width: " << size.width << " height: " << size.height << " depth: " << size.depth
                  << " time: " << size.time << ")";
}

template struct Size4T<int>;
template struct Size4T<unsigned int>;
template struct Size4T<float>;
template struct Size4T<double>;

template std::ostream& operator<<(std::ostream&, const Size4T<int>&);
template std::ostream& operator<<(std::ostream&, const Size4T<unsigned int>&);
template std::ostream& operator<<(std::ostream&, const Size4T<float>&);
template std::ostream& operator<<(std::ostream&, const Size4T<double>&);

} // namespace Math
