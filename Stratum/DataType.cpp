/*
 * Gives element sizes by type and a double to int conversion with a defined result for every
 * input.
 */
#include "Stratum/DataType.h"

#include <cmath>
#include <limits>

namespace BufferApi {

std::size_t GetDataTypeSize(E_DataType type)
{
    switch (type) {
    case DT_BYTE:
        return 1;
    case DT_WORD:
        return 2;
    case DT_RGB:
    case DT_FLOAT:
    case DT_INT32:
    case DT_UINT32:
        return 4;
    case DT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

int TruncateToInt(double value)
{
    const double truncated = std::trunc(value);
    // Negated so that NaN, which fails both comparisons, is caught; 2147483647.9 truncates first
    // and passes.
    if (!(truncated >= -2147483648.0 && truncated <= 2147483647.0))
        return std::numeric_limits<int>::min();
    return static_cast<int>(truncated);
}

} // namespace BufferApi
