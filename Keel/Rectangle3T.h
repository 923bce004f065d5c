#pragma once

#include "Keel/Rectangle2T.h"
#include "Keel/RectangleND.h"

namespace Math {

// A closed axis-aligned box in space; see RectangleND for the shared rules.
template <typename T>
class Rectangle3T : public Private::RectangleND<Rectangle3T<T>, Point3T<T>>
{
    using Base = Private::RectangleND<Rectangle3T<T>, Point3T<T>>;

public:
    using Base::Base;

    // The first two coordinates of both corners.
    Rectangle2T<T> ToRectangle2() const
    {
        return Rectangle2T<T>(this->GetMin().ToPoint2(), this->GetMax().ToPoint2());
    }
};

extern template class Private::RectangleND<Rectangle3T<int>, Point3T<int>>;
extern template class Private::RectangleND<Rectangle3T<unsigned int>, Point3T<unsigned int>>;
extern template class Private::RectangleND<Rectangle3T<float>, Point3T<float>>;
extern template class Private::RectangleND<Rectangle3T<double>, Point3T<double>>;
extern template class Rectangle3T<int>;
extern template class Rectangle3T<unsigned int>;
extern template class Rectangle3T<float>;
extern template class Rectangle3T<double>;

} // namespace Math
