#pragma once

#include "Tessera/Rgb16.h"

#include <ostream>

namespace DataObjects {

// Readable colour values in GoogleTest failure messages.
inline void PrintTo(const Rgb16& p, std::ostream* os)
{
    *os << '(' << p.red << ", " << p.green << ", " << p.blue << ')';
}

} // namespace DataObjects
