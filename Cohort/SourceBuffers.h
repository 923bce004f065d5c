#pragma once

#include "Cohort/I_Set.h"

#include <QString>

#include <memory>

namespace BufferApi {
class I_Buffer;
}

namespace SetApi {

// The buffer of the wanted kind from which a result was made, followed through the source sets
// of the ".set" files; empty when there is none. The buffer passed in is only read.
std::unique_ptr<BufferApi::I_Buffer> LoadSourceBuffer(const QString& path, I_Set::E_SetType type);
// Through the buffer's "SourceFile" (or "SourceFileExp"), else its "LoadFile".
std::unique_ptr<BufferApi::I_Buffer> LoadSourceBuffer(BufferApi::I_Buffer* buffer, I_Set::E_SetType type);
// As LoadSourceBuffer, cut to the frame, with the plane in plane 0; a source volume stored as a
// sub-set ("TomoVolumeSubSetName") is read at the buffer's "GridZ" slice of the plane. Empty
// for a frame beyond the source's frames.
std::unique_ptr<BufferApi::I_Buffer> LoadSourcePlane(BufferApi::I_Buffer* buffer, I_Set::E_SetType type, int frame,
                                                     int plane);

} // namespace SetApi
