#pragma once

#include "Keel/Size3T.h"
#include "Stratum/DataType.h"
#include "Trellis/LinearScale.h"

#include <QString>
#include <QVersionNumber>

#include <cstdint>
#include <vector>

namespace BufferApi {
class I_Buffer;
}

namespace DataObjects {

// The frame layout of a buffer. The set readers also fill the per-frame lists, the
// file version and the reader flag; a buffer alone gives only the layout of its first frame.
struct BufferStructureInformation
{
    unsigned int frameCount = 0;
    unsigned int sizeZ = 0;
    unsigned int sizeX = 0;
    unsigned int sizeY = 0;
    std::vector<Math::Size3T<unsigned int>> frameSizes;
    BufferApi::E_DataType dataType = BufferApi::DT_UNKNOWN;
    bool isImage = false;
    bool isVector = false;
    bool isVector3C = false;
    bool hasMask = false;
    std::int32_t gridX = 0;
    std::int32_t gridY = 0;
    std::int32_t gridZ = 0;
    std::vector<std::vector<Mv::LinearScale>> scalarScales;
    std::vector<QString> scalarNames;
    QVersionNumber fileVersion;
    bool readerFlag = false;
};

// The layout of the buffer's first frame; a buffer without frames gives only its frame count 0.
BufferStructureInformation GetBufferStructureInformationForBuffer(const BufferApi::I_Buffer& buffer);

} // namespace DataObjects
