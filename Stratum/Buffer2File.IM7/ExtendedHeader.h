#pragma once

#include "Stratum/Buffer2File.IM7/IM7Layout.h"

namespace BufferApi {

class I_Buffer;

namespace IM7 {

// Reads the tag list from the current position into the buffer's attributes and scales.
// What was applied before a stop stays.
void ReadExtendedHeader(FileSource& source, I_Buffer& buffer);

} // namespace IM7
} // namespace BufferApi
