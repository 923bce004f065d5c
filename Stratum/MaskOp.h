#pragma once

namespace BufferApi {

class I_Frame;
class I_FrameImage;
class I_PlaneBase;

// Moving validity masks between frames, images and flag arrays. Mask values: 0 invalid,
// anything else valid; written masks hold 1 and 0; flag arrays hold size X x size Y bools
// (true valid) row by row, allocated with new[] for the caller to delete[]. Where two
// frames meet, only their common area counts. Null frames and planes beyond size Z make a
// function do nothing or return null.
namespace MaskOp {

enum CVP_ModesT
{
    CVP_And = 0,
    CVP_Or = 1,
    CVP_Xor = 2
};

// Sets every pixel of the image that the mask frame marks invalid to value.
void ApplyMaskToImage(I_Frame* image, I_Frame* maskFrame, int value);
// Plane zTarget of the target's mask (created when missing) becomes a combined with b;
// positions outside the common area become invalid.
void CombinePlaneMasks(CVP_ModesT mode, I_Frame* a, int za, I_Frame* b, int zb, I_Frame* target, int zTarget);
bool* ConvertPlaneToBoolArray(I_PlaneBase* plane);
// Non-zero pixels become valid; the rest of the mask plane invalid. Returns the mask frame.
I_Frame* CopyImageToMask(I_FrameImage* image, unsigned zImage, I_Frame* maskFrame, unsigned zMask);
I_Frame* CopyMask(I_Frame* source, unsigned zSource, I_Frame* target, unsigned zTarget);
// Writes the mask as 1 and 0 into the image, or into a new unsigned-16-bit image (the
// caller's) when image is null.
I_FrameImage* CopyMaskToImage(I_Frame* maskFrame, unsigned zMask, I_FrameImage* image, unsigned zImage,
                              bool validWithoutMask);
bool* GetMaskAsBoolArray(I_Frame* frame, unsigned z);
// One plane, or every plane for a negative z.
void SetMaskConst(I_Frame* frame, bool valid, int z);
void SetMaskFromBoolArray(I_Frame* frame, unsigned z, const bool* flags);

} // namespace MaskOp

} // namespace BufferApi
