/*
 * Builds image and vector frames outside any buffer by filling a parameter object and handing it
 * to the frame factory. The public functions check their arguments where needed, then end in one
 * of two helpers, which cast the factory's frame to the wanted interface and delete it if the cast
 * fails. For images that failure comes back as null, for vectors it throws.
 */
#include "Stratum/FrameCreation.h"

#include "Keel/Exception.h"
#include "Stratum/C_FrameFactory.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameRGB32.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_FrameVector3C.h"

namespace BufferApi {

namespace {

I_FrameImage* CreateImage(const C_FrameImageParam& param)
{
    // Both operands are static strings, so the reference binds to one of them directly and no
    // temporary is made.
    const std::string& frameType = param.dataType == DT_RGB ? I_FrameRGB32::FT_RGB : I_FrameImage::FT_IMAGE;
    I_Frame* frame = C_FrameFactory::GetInstance()->CreateFrame(frameType, &param);
    // The frame interfaces derive virtually from I_Frame, which rules out static_cast; a null
    // frame stays null here, and deleting it does nothing.
    auto* image = dynamic_cast<I_FrameImage*>(frame);
    if (!image)
        delete frame;
    return image;
}

// An image frame on handed-in plane memory needs a size and at least one plane.
void CheckImageOnMemory(unsigned sizeX, unsigned sizeY, const std::vector<void*>& planeMemory)
{
    if (sizeX == 0)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Image frame: width is 0."));
    if (sizeY == 0)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Image frame: height is 0."));
    if (planeMemory.empty())
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Image frame: Number of z planes is 0."));
}

// Result and frameType must belong together, or the cast fails and the call throws. All counts are
// checked before the factory runs, so a bad argument leaves nothing to free.
template <class Result>
Result* CreateVector(const std::string& frameType, unsigned sizeX, unsigned sizeY, unsigned planes, unsigned choices)
{
    if (sizeX == 0)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Vector frame: width is 0."));
    if (sizeY == 0)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Vector frame: height is 0."));
    if (planes == 0)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Vector frame: Number of z planes is 0."));
    if (choices == 0)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Vector frame: Number of choices is 0."));
    const C_FrameVectorParam param(sizeX, sizeY, planes, DT_FLOAT, choices);
    I_Frame* frame = C_FrameFactory::GetInstance()->CreateFrame(frameType, &param);
    auto* vector = dynamic_cast<Result*>(frame);
    if (!vector) {
        // Must come before the throw, which leaves the function and would lose the only pointer to
        // the frame.
        delete frame;
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Invalid frame type."));
    }
    return vector;
}

} // namespace

I_FrameImage* CreateImageFrame(E_DataType type, unsigned sizeX, unsigned sizeY, unsigned planes)
{
    return CreateImage(C_FrameImageParam(sizeX, sizeY, planes, type));
}

I_FrameImage* CreateImageFrameWithPlaneMemory(E_DataType type, unsigned sizeX, unsigned sizeY,
                                              const std::vector<void*>& planeMemory)
{
    // A throw here comes before any block is handed on, so the blocks are still the caller's.
    CheckImageOnMemory(sizeX, sizeY, planeMemory);
    C_FrameImageParam param(sizeX, sizeY, unsigned(planeMemory.size()), type);
    // This member passes the blocks on to be owned by the planes; borrowed memory goes through
    // blockPlanes instead, as in CreateImageFrameOnMemory.
    param.planeMemories = planeMemory;
    return CreateImage(param);
}

I_FrameImage* CreateImageFrameWithPlaneMemory(E_DataType type, unsigned sizeX, unsigned sizeY, void* planeMemory)
{
    if (sizeX == 0)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Image frame: width is 0."));
    if (sizeY == 0)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Image frame: height is 0."));
    if (!planeMemory)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Plane memory must not be null."));
    // A list of one block gives a frame with one plane, because the plane count is the length of
    // the list.
    return CreateImageFrameWithPlaneMemory(type, sizeX, sizeY, std::vector<void*>{planeMemory});
}

I_FrameImage* CreateImageFrameOnMemory(E_DataType type, unsigned sizeX, unsigned sizeY,
                                       const std::vector<void*>& planeMemory, std::shared_ptr<const void> keeper)
{
    CheckImageOnMemory(sizeX, sizeY, planeMemory);
    for (const void* memory : planeMemory)
        if (!memory)
            RTE_THROW(RTE::VerificationFailed, QStringLiteral("Plane memory must not be null."));
    C_FrameImageParam param(sizeX, sizeY, unsigned(planeMemory.size()), type);
    // keeper is empty after the move, so any use of it has to come earlier.
    param.blockShare = std::move(keeper);
    param.blockPlanes = planeMemory;
    return CreateImage(param);
}

I_FrameVector2C* CreateVectorFrame2C(unsigned sizeX, unsigned sizeY, unsigned planes, unsigned choices)
{
    return CreateVector<I_FrameVector2C>(I_FrameVector2C::FT_VECTOR_2C, sizeX, sizeY, planes, choices);
}

I_FrameVector3C* CreateVectorFrame3C(unsigned sizeX, unsigned sizeY, unsigned planes, unsigned choices)
{
    return CreateVector<I_FrameVector3C>(I_FrameVector3C::FT_VECTOR_3C, sizeX, sizeY, planes, choices);
}

} // namespace BufferApi
