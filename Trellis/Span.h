#pragma once

#include <cstddef>

namespace Mv {

// A view onto contiguous elements that someone else owns: the first element and the count.
// Passed by value; it neither owns nor checks what it points to.
template <typename T>
struct span
{
    T* data = nullptr;
    std::size_t size = 0;
};

} // namespace Mv
