#include "Stratum/DataType.h"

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

} // namespace BufferApi
