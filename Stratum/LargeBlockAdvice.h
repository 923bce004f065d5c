#pragma once

#include <cstddef>

namespace BufferApi::Private {

// Asks the system to back a large, still untouched block of plane memory with huge
// pages where it can: a first touch then costs one fault per 2 MiB instead of one per
// page. Small blocks and systems without the advice are left as they are.
void AdviseLargeBlock(void* block, std::size_t bytes);

} // namespace BufferApi::Private
