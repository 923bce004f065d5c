/*
 * Moves validity flags between frame masks, image pixels and bool arrays. Copies into a mask go
 * through one plane writer that also invalidates what lies outside the common area, while the
 * functions for whole arrays and constants work on the mask component's planes directly. The copy
 * functions check their arguments before they create a mask, so a refused call leaves the target
 * as it was.
 */
#include "Stratum/MaskOp.h"

#include "Stratum/FrameCreation.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/TypedScalarComponent.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace BufferApi::MaskOp {

namespace {

I_Component* MaskOf(const I_Frame* frame)
{
    return Private::FindComponentExactly(frame, I_Frame::COMPONENT_MASK);
}

// Returns false for a mode outside the three, leaving result untouched; CombinePlaneMasks then
// skips the write and the target position keeps its flag.
bool Combine(CVP_ModesT mode, bool a, bool b, bool& result)
{
    switch (mode) {
    case CVP_And:
        result = a && b;
        return true;
    case CVP_Or:
        result = a || b;
        return true;
    case CVP_Xor:
        result = a != b;
        return true;
    }
    return false;
}

// Writes the mask plane z of target: valid(x, y) inside the common area of width x height,
// invalid outside it.
template <class Valid>
void WriteMaskPlane(I_Frame* target, unsigned z, unsigned width, unsigned height, Valid valid)
{
    const unsigned sizeX = target->GetSizeX();
    const unsigned sizeY = target->GetSizeY();
    // The bounds tests stand before valid in the && chain, so the callback is not run for
    // positions outside the common area, where its source may have no data.
    for (unsigned y = 0; y < sizeY; ++y)
        for (unsigned x = 0; x < sizeX; ++x)
            target->SetValid(x, y, z, x < width && y < height && valid(x, y));
}

} // namespace

// Overwrites pixels in place. Without a pixel component or a mask nothing changes, and pixels or
// planes beyond the mask frame keep their values.
void ApplyMaskToImage(I_Frame* image, I_Frame* maskFrame, int value)
{
    const I_Component* pixels = Private::FindComponentExactly(image, I_FrameImage::COMPONENT_PIXEL);
    const I_Component* mask = maskFrame && maskFrame->HasMask() ? MaskOf(maskFrame) : nullptr;
    if (!pixels || !mask)
        return;
    const unsigned depth = std::min(image->GetSizeZ(), maskFrame->GetSizeZ());
    for (unsigned z = 0; z < depth; ++z) {
        I_PlaneBase* target = pixels->GetPlane(z);
        const I_PlaneBase* flags = mask->GetPlane(z);
        if (!target || !flags)
            continue;
        // The plane's own size joins the minimum because the write below is unchecked: an image
        // 640 wide with a 512 wide mask frame is processed up to x = 511.
        const unsigned width = std::min({image->GetSizeX(), maskFrame->GetSizeX(), target->GetWidth()});
        const unsigned height = std::min({image->GetSizeY(), maskFrame->GetSizeY(), target->GetHeight()});
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                if (flags->GetValueAsInt(x, y) == 0)
                    target->SetValueUnchecked(x, y, double(value));
    }
}

void CombinePlaneMasks(CVP_ModesT mode, I_Frame* a, int za, I_Frame* b, int zb, I_Frame* target, int zTarget)
{
    if (!a || !b || !target || !target->CreateMask())
        return;
    const unsigned sizeX = target->GetSizeX();
    const unsigned sizeY = target->GetSizeY();
    const unsigned width = std::min({sizeX, a->GetSizeX(), b->GetSizeX()});
    const unsigned height = std::min({sizeY, a->GetSizeY(), b->GetSizeY()});
    const auto z = unsigned(zTarget);
    for (unsigned y = 0; y < sizeY; ++y) {
        for (unsigned x = 0; x < sizeX; ++x) {
            if (x >= width || y >= height) {
                target->SetValid(x, y, z, false);
                continue;
            }
            // Both inputs are read before this position is written, so a target plane that is also
            // an input is not read after being overwritten.
            bool result = false;
            if (Combine(mode, a->IsValid(x, y, unsigned(za)), b->IsValid(x, y, unsigned(zb)), result))
                target->SetValid(x, y, z, result);
        }
    }
}

// The array has the plane's size, which need not be the frame's. The caller owns the result.
bool* ConvertPlaneToBoolArray(I_PlaneBase* plane)
{
    if (!plane)
        return nullptr;
    const unsigned width = plane->GetWidth();
    const unsigned height = plane->GetHeight();
    // Widened before multiplying: 70000 x 70000 is 4,900,000,000, which would wrap in 32-bit
    // arithmetic.
    const std::size_t count = std::size_t(width) * height;
    // Held by a smart pointer until the end, so an exception from a plane access does not leak the
    // array.
    auto flags = std::make_unique<bool[]>(count);
    if (IsOfType<unsigned char>(*plane)) {
        // Any non-zero byte is a valid position.
        const auto* bytes = static_cast<const unsigned char*>(plane->GetData());
        for (std::size_t i = 0; i < count; ++i)
            flags[i] = bytes[i] != 0;
    } else {
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                flags[std::size_t(y) * width + x] = plane->GetValueAsInt(x, y) != 0;
    }
    return flags.release();
}

I_Frame* CopyImageToMask(I_FrameImage* image, unsigned zImage, I_Frame* maskFrame, unsigned zMask)
{
    if (!image || zImage >= image->GetSizeZ() || !maskFrame || zMask >= maskFrame->GetSizeZ())
        return nullptr;
    if (!maskFrame->CreateMask())
        return nullptr;
    const unsigned width = std::min(image->GetSizeX(), maskFrame->GetSizeX());
    const unsigned height = std::min(image->GetSizeY(), maskFrame->GetSizeY());
    WriteMaskPlane(maskFrame, zMask, width, height,
                   [&](unsigned x, unsigned y) { return image->GetPixelAsInt(x, y, zImage) != 0; });
    return maskFrame;
}

I_Frame* CopyMask(I_Frame* source, unsigned zSource, I_Frame* target, unsigned zTarget)
{
    if (!source || zSource >= source->GetSizeZ() || !target || zTarget >= target->GetSizeZ())
        return nullptr;
    if (!target->CreateMask())
        return nullptr;
    const unsigned width = std::min(source->GetSizeX(), target->GetSizeX());
    const unsigned height = std::min(source->GetSizeY(), target->GetSizeY());
    WriteMaskPlane(target, zTarget, width, height,
                   [&](unsigned x, unsigned y) { return source->IsValid(x, y, zSource); });
    return target;
}

// validWithoutMask only decides whether a frame without a mask is accepted; the pixels written
// still come from IsValid. Pixels of an existing image outside the common area become 0.
I_FrameImage* CopyMaskToImage(I_Frame* maskFrame, unsigned zMask, I_FrameImage* image, unsigned zImage,
                              bool validWithoutMask)
{
    if (!maskFrame || zMask >= maskFrame->GetSizeZ())
        return nullptr;
    if (!maskFrame->HasMask() && !validWithoutMask)
        return nullptr;
    // Owns a newly made image until the writing is done, so an exception on the way frees it. It
    // stays empty when the caller brought an image.
    std::unique_ptr<I_FrameImage> created;
    if (!image) {
        created.reset(CreateImageFrame(DT_WORD, maskFrame->GetSizeX(), maskFrame->GetSizeY(), 1));
        if (!created)
            return nullptr;
        image = created.get();
        // The new image has a single plane, so the caller's plane number no longer applies.
        zImage = 0;
    } else if (zImage >= image->GetSizeZ()) {
        return nullptr;
    }
    const unsigned sizeX = image->GetSizeX();
    const unsigned sizeY = image->GetSizeY();
    const unsigned width = std::min(sizeX, maskFrame->GetSizeX());
    const unsigned height = std::min(sizeY, maskFrame->GetSizeY());
    for (unsigned y = 0; y < sizeY; ++y)
        for (unsigned x = 0; x < sizeX; ++x)
            image->SetPixelFromInt(x, y, zImage, x < width && y < height && maskFrame->IsValid(x, y, zMask) ? 1 : 0);
    // Gives up ownership without freeing: image still points to the same object, which now belongs
    // to the caller.
    created.release();
    return image;
}

// A frame without a mask counts as fully valid and gives an array of true in the frame's size.
// With a mask, the array follows the mask plane's size, and a missing plane gives null.
bool* GetMaskAsBoolArray(I_Frame* frame, unsigned z)
{
    if (!frame || z >= frame->GetSizeZ())
        return nullptr;
    if (const I_Component* mask = MaskOf(frame))
        return ConvertPlaneToBoolArray(mask->GetPlane(z));
    const std::size_t count = std::size_t(frame->GetSizeX()) * frame->GetSizeY();
    bool* flags = new bool[count];
    std::fill(flags, flags + count, true);
    return flags;
}

void SetMaskConst(I_Frame* frame, bool valid, int z)
{
    // Compared as 64-bit signed numbers so that a negative z passes as "every plane"; in an
    // unsigned comparison -1 would become 4294967295 and be turned away.
    if (!frame || std::int64_t(z) >= std::int64_t(frame->GetSizeZ()))
        return;
    if (!frame->HasMask()) {
        // Returning early for valid rests on a newly created mask starting out valid; only the
        // invalid case still has to fill it.
        if (!frame->CreateMask() || valid)
            return;
    }
    const I_Component* mask = MaskOf(frame);
    if (!mask)
        return;
    const double value = valid ? 1.0 : 0.0;
    if (z >= 0) {
        if (I_PlaneBase* plane = mask->GetPlane(unsigned(z)))
            plane->Fill(value);
        return;
    }
    for (unsigned plane = 0; plane < mask->GetNumberOfPlanes(); ++plane)
        mask->GetPlane(plane)->Fill(value);
}

// flags must hold size X * size Y entries of the frame, whatever the size of the mask plane.
void SetMaskFromBoolArray(I_Frame* frame, unsigned z, const bool* flags)
{
    if (!frame || z >= frame->GetSizeZ() || !flags)
        return;
    // The result is not needed here: if creation fails, the component lookup below finds no mask
    // and the function returns.
    if (!frame->HasMask())
        frame->CreateMask();
    const I_Component* mask = MaskOf(frame);
    I_PlaneBase* plane = mask ? mask->GetPlane(z) : nullptr;
    if (!plane)
        return;
    const unsigned sizeX = frame->GetSizeX();
    const unsigned sizeY = frame->GetSizeY();
    // The flat copy uses one index for both blocks, which is right only if the plane has byte
    // elements and exactly the frame's row length and height.
    if (IsOfType<unsigned char>(*plane) && plane->GetWidth() == sizeX && plane->GetHeight() == sizeY) {
        for (std::size_t i = 0, count = std::size_t(sizeX) * sizeY; i < count; ++i)
            static_cast<unsigned char*>(plane->GetData())[i] = flags[i] ? 1 : 0;
        return;
    }
    // Only the loop limits shrink to the plane; the array keeps the frame's row length. With size
    // X 4, position (1, 2) reads flags[2 * 4 + 1], entry 9, even if the plane is 3 wide.
    const unsigned width = std::min(sizeX, plane->GetWidth());
    const unsigned height = std::min(sizeY, plane->GetHeight());
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            plane->SetValueFromInt(x, y, flags[std::size_t(y) * sizeX + x] ? 1 : 0);
}

} // namespace BufferApi::MaskOp
