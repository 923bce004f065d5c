#pragma once

#include "Keel/PluginParameters.h"

#include <cstdio>

namespace BufferApi {

class I_Buffer;

// Sizes as an IM7/VC7 header gives them.
struct IM7HeaderSizes
{
    int sizeX = 0;
    int sizeY = 0;
    int sizeZ = 0;
    int frameCount = 0;
};

// Fills an empty buffer from an IM7 or VC7 file positioned at its start. The sizes are
// reported as soon as the header has been checked, also when the read fails later.
// Every refusal is an RTE::Exception; the caller deletes the buffer then.
void ReadBufferIM7(I_Buffer* buffer, FILE* file, bool readPlaneData, bool readAttributes, bool convertByteToWord,
                   bool setLegacyProfile, IM7HeaderSizes& sizes);

// The two reads that the IM7 and VC7 file types make.
class C_BufferIM7Reader
{
public:
    // A whole import; "ConvertByteToWord" (on when absent) and "SetLegacyProfile" (off when absent).
    static void ReadBuffer(I_Buffer* buffer, FILE* file, const RTE::PluginParameters& parameters);
    // The header information, with the attributes when asked; the frames hold no plane data.
    static IM7HeaderSizes ReadHeaderInformation(I_Buffer* buffer, FILE* file, bool readAttributes);
};

} // namespace BufferApi
