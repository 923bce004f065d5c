/*
 * Compiles the three-dimensional box and its shared base once for int, unsigned int, float and
 * double, matching the extern template declarations that stop including files from instantiating
 * them implicitly.
 */
#include "Keel/Rectangle3T.h"

namespace Math {

template class Private::RectangleND<Rectangle3T<int>, Point3T<int>>;
template class Private::RectangleND<Rectangle3T<unsigned int>, Point3T<unsigned int>>;
template class Private::RectangleND<Rectangle3T<float>, Point3T<float>>;
template class Private::RectangleND<Rectangle3T<double>, Point3T<double>>;
template class Rectangle3T<int>;
template class Rectangle3T<unsigned int>;
template class Rectangle3T<float>;
template class Rectangle3T<double>;

} // namespace Math
