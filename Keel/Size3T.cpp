/*
 * Stores a volume size under three keys, reads it back and prints it, with the template bodies
 * kept out of the header and compiled for the four types listed at the end.
 */
#include "Keel/Size3T.h"

#include "Keel/Settings.h"

#include <ostream>

namespace Math {

template <typename T>
Storage::Settings& Size3T<T>::SerializeTo(Storage::Settings& node) const
{
    node.Set(QStringLiteral("Width"), width);
    node.Set(QStringLiteral("Height"), height);
    node.Set(QStringLiteral("Depth"), depth);
    return node;
}

template <typename T>
void Size3T<T>::DeserializeFrom(const Storage::Settings& node)
{
    // Reading replaces the three members rather than merging: a node that holds just "Width" with
    // 5 turns an old 7 x 8 x 9 into 5 x 0 x 0.
    width = node.Get(QStringLiteral("Width"), T(0));
    height = node.Get(QStringLiteral("Height"), T(0));
    depth = node.Get(QStringLiteral("Depth"), T(0));
}

template <typename T>
std::ostream& operator<<(std::ostream& stream, const Size3T<T>& size)
{
    return stream << size.width << " x " << size.height << " x " << size.depth;
}

template struct Size3T<int>;
template struct Size3T<unsigned int>;
template struct Size3T<float>;
template struct Size3T<double>;

template std::ostream& operator<<(std::ostream&, const Size3T<int>&);
template std::ostream& operator<<(std::ostream&, const Size3T<unsigned int>&);
template std::ostream& operator<<(std::ostream&, const Size3T<float>&);
template std::ostream& operator<<(std::ostream&, const Size3T<double>&);

} // namespace Math
