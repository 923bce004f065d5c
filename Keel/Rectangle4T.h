#pragma once

#include "Keel/Rectangle3T.h"
#include "Keel/RectangleND.h"

namespace Math {

// A closed axis-aligned box in space and time; see RectangleND for the shared rules.
template <typename T>
class Rectangle4T : public Private::RectangleND<Rectangle4T<T>, Point4T<T>>
{
    using Base = Private::RectangleND<Rectangle4T<T>, Point4T<T>>;

public:
    using Base::Base;

    // The first three coordinates of both corners.
    Rectangle3T<T> ToRectangle3() const
    {
        return Rectangle3T<T>(this->GetMin().ToPoint3(), this->GetMax().ToPoint3());
    }
};

extern template class Private::RectangleND<Rectangle4T<int>, Point4T<int>>;
extern template class Private::RectangleND<Rectangle4T<unsigned int>, Point4T<unsigned int>>;
extern template class Private::RectangleND<Rectangle4T<float>, Point4T<float>>;
extern template class Private::RectangleND<Rectangle4T<double>, Point4T<double>>;
extern template class Rectangle4T<int>;
extern template class Rectangle4T<unsigned int>;
extern template class Rectangle4T<float>;
extern template class Rectangle4T<double>;

} // namespace Math
