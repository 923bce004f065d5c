/*
 * Writes and reads an image size as two settings values and prints it as text. The template bodies
 * live here rather than in the header, so code elsewhere links against the explicit instantiations
 * at the end. A type missing from those lists has no definition to link to.
 */
#include "Keel/Size2T.h"

#include "Keel/Settings.h"

#include <ostream>

namespace Math {

template <typename T>
Storage::Settings& Size2T<T>::SerializeTo(Storage::Settings& node) const
{
    node.Set(QStringLiteral("Width"), width);
    node.Set(QStringLiteral("Height"), height);
    // Returned so that the caller can go on working with the same node.
    return node;
}

template <typename T>
void Size2T<T>::DeserializeFrom(const Storage::Settings& node)
{
    width = node.Get(QStringLiteral("Width"), T(0));
    height = node.Get(QStringLiteral("Height"), T(0));
}

template <typename T>
std::ostream& operator<<(std::ostream& stream, const Size2T<T>& size)
{
    return stream << size.width << " x " << size.height;
}

template struct Size2T<int>;
template struct Size2T<unsigned int>;
template struct Size2T<float>;
template struct Size2T<double>;
template struct Size2T<unsigned long long>;

template std::ostream& operator<<(std::ostream&, const Size2T<int>&);
template std::ostream& operator<<(std::ostream&, const Size2T<unsigned int>&);
template std::ostream& operator<<(std::ostream&, const Size2T<float>&);
template std::ostream& operator<<(std::ostream&, const Size2T<double>&);
template std::ostream& operator<<(std::ostream&, const Size2T<unsigned long long>&);

} // namespace Math
