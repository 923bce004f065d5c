/*
 * Holds the single explicit instantiation of the four-dimensional box and its shared base for the
 * four coordinate types, which the header's extern template declarations rely on when linking.
 */
#include "Keel/Rectangle4T.h"

namespace Math {

template class Private::RectangleND<Rectangle4T<int>, Point4T<int>>;
template class Private::RectangleND<Rectangle4T<unsigned int>, Point4T<unsigned int>>;
template class Private::RectangleND<Rectangle4T<float>, Point4T<float>>;
template class Private::RectangleND<Rectangle4T<double>, Point4T<double>>;
template class Rectangle4T<int>;
template class Rectangle4T<unsigned int>;
template class Rectangle4T<float>;
template class Rectangle4T<double>;

} // namespace Math
