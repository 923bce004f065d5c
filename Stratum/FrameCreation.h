#pragma once

#include "Stratum/DataType.h"

#include <memory>
#include <vector>

namespace BufferApi {

class I_FrameImage;
class I_FrameVector2C;
class I_FrameVector3C;

// Frames that belong to no buffer; the caller owns them. DT_RGB gives an RGB frame.
I_FrameImage* CreateImageFrame(E_DataType type, unsigned sizeX, unsigned sizeY, unsigned planes);
// Each block (allocated with new[] of the element type) is taken over by its plane.
I_FrameImage* CreateImageFrameWithPlaneMemory(E_DataType type, unsigned sizeX, unsigned sizeY,
                                              const std::vector<void*>& planeMemory);
I_FrameImage* CreateImageFrameWithPlaneMemory(E_DataType type, unsigned sizeX, unsigned sizeY, void* planeMemory);
// Planes on memory that stays its owner's, one block per plane: the planes never free it,
// and hold keeper as long as they live (without a keeper the owner keeps the memory alive
// until the frame is gone). Writing into the planes writes into that memory.
I_FrameImage* CreateImageFrameOnMemory(E_DataType type, unsigned sizeX, unsigned sizeY,
                                       const std::vector<void*>& planeMemory, std::shared_ptr<const void> keeper);
// Float vector components.
I_FrameVector2C* CreateVectorFrame2C(unsigned sizeX, unsigned sizeY, unsigned planes, unsigned choices);
I_FrameVector3C* CreateVectorFrame3C(unsigned sizeX, unsigned sizeY, unsigned planes, unsigned choices);

} // namespace BufferApi
