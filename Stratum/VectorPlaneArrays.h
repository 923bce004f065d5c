#pragma once

#include <cstdint>
#include <string>

namespace BufferApi {

class I_Buffer;
class I_FrameVector;

namespace Private {

// The element arrays of one z plane of a vector frame, looked up once so that every access
// is one offset computation per component.
struct VectorPlaneArrays
{
    static constexpr unsigned MaxChoices = 4;

    unsigned choices = 0;
    unsigned width = 0;
    unsigned height = 0;
    int* activeChoice = nullptr;
    float* peakRatio = nullptr;
    float* u[MaxChoices] = {};
    float* v[MaxChoices] = {};
    float* w[MaxChoices] = {};
    unsigned char* enabled = nullptr;
    bool hasW = false;
    unsigned char* mask = nullptr;

    std::uint64_t Offset(std::uint64_t x, std::uint64_t y) const { return y * width + x; }
};

// Binds to plane z; every component present must have that plane and the element type the
// arrays stand for, and the frame at most four choices; raises otherwise. The mask is bound
// only on request.
VectorPlaneArrays BindVectorPlane(const I_FrameVector* frame, unsigned z, const char* owner, bool withMask);
// The buffer's frame of that index as a vector frame; raises when there is none.
const I_FrameVector* VectorFrameOf(const I_Buffer* buffer, unsigned index, const char* owner);

// Name of the typed scalar that holds the peak ratio of each vector.
extern const std::string PEAK_RATIO_COMPONENT;

} // namespace Private

} // namespace BufferApi
