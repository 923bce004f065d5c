#pragma once

#include <cstdint>

namespace DataObjects::Private {

// Converts count values of pixel type S into pixel type T, in index order, by the value
// rule of the pixel types: exact where T holds every value of S, the nearest float for
// integers into float, saturation at T's bounds (NaN into an integer type gives its
// lowest value, 0 for the unsigned types), truncation toward zero from floating point.
// Equal types copy the bytes. Instantiated for the 36 pairs of the six pixel types.
template <class S, class T>
void convertValues(const S* source, T* target, std::uint64_t count);

} // namespace DataObjects::Private
