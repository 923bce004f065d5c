#pragma once

#include "Stratum/Buffer2File.IM7/IM7Layout.h"

#include <string>

namespace BufferApi {

class I_Buffer;

namespace IM7 {

// Reads the tag list from the current position into the buffer's attributes and scales.
// What was applied before a stop stays.
void ReadExtendedHeader(FileSource& source, I_Buffer& buffer);

// The frame-index rule of attribute names: a trailing decimal number addresses a frame.
// False for a refused name; the outputs then stay the whole name and -1.
bool SplitFrameIndex(const std::string& name, std::string& stripped, int& frameIndex);

} // namespace IM7
} // namespace BufferApi
