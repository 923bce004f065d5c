#pragma once

// Looks at every byte of every plane of a buffer read by a fuzz target, so that memory checkers
// see planes that a read left unset.
#include "Stratum/DataType.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_PlaneBase.h"

#include <cstddef>
#include <cstdint>

inline void LookAtPlanes(const BufferApi::I_Buffer& buffer)
{
    static volatile unsigned sink;
    unsigned sum = 0;
    for (unsigned f = 0; f < buffer.GetNumberOfFrames(); ++f) {
        const BufferApi::I_Frame& frame = *buffer.GetFrame(f);
        for (unsigned c = 0; c < frame.GetNumberOfComponents(); ++c)
            for (unsigned z = 0; z < frame.GetSizeZ(); ++z) {
                BufferApi::I_PlaneBase* plane = frame.GetPlane(int(c), z);
                const auto* bytes = plane ? static_cast<const std::uint8_t*>(plane->GetData()) : nullptr;
                if (!bytes)
                    continue;
                const std::size_t count = std::size_t(plane->GetWidth()) * plane->GetHeight()
                                        * BufferApi::GetDataTypeSize(plane->GetDataType());
                for (std::size_t i = 0; i < count; ++i)
                    sum = sum * 31 + bytes[i];
            }
    }
    if (sum % 2)
        sink = sink + 1;
}
