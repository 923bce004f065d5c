#pragma once

// Writes a buffer file that holds a global typed scalar (a volume attribute bound to no frame),
// which the Python layer reads as None: no Python object makes one.

#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Attribute.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_PlaneBase.h"

#include <QString>

#include <memory>
#include <string>

namespace brindle::probe {

inline void writeGlobalTypedScalar(const std::string& path, const std::string& name)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    buffer->CreateImageFrame(3, 2, 1, BufferApi::DT_WORD);
    BufferApi::I_AttributeVolume* volume = buffer->CreateAttributeVolume(name, 3, 2, 1, 1, BufferApi::DT_FLOAT);
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 3; ++x)
            volume->GetPlane()->SetValue(x, y, 0.5 * (x + 3 * y));
    BufferApi::ExportBuffer(buffer.get(), QString::fromStdString(path), {});
}

} // namespace brindle::probe
