/*
 * Specialises the image frame for colour pixels stored as RgbQuad. Every pixel access ends in
 * GetRgb or SetRgb, which fetch the plane of z as an I_PlaneRGB; the numeric pixel methods convert
 * with C_PlaneRGB on the way. Create picks one of three constructors according to where the plane
 * memory comes from.
 */
#include "Stratum/C_FrameRGB32.h"

#include "Keel/Exception.h"
#include "Stratum/C_FrameFactory.h"
#include "Stratum/C_PlaneRGB.h"

#include <cmath>
#include <memory>

namespace BufferApi {

const std::string I_FrameRGB32::FT_RGB = "FT_RGB";

C_FrameRGB32::C_FrameRGB32(unsigned sizeX, unsigned sizeY, unsigned sizeZ)
    : C_FrameImage(sizeX, sizeY, sizeZ, DT_RGB)
{
}

C_FrameRGB32::C_FrameRGB32(unsigned sizeX, unsigned sizeY, const std::vector<void*>& planeMemory)
    : C_FrameImage(sizeX, sizeY, DT_RGB, planeMemory)
{
}

C_FrameRGB32::C_FrameRGB32(const C_FrameImageParam& param)
    : C_FrameImage(param)
{
}

// The virtual bases are initialised by the most derived class, so they are named here; otherwise
// they would be default-constructed instead of copied.
C_FrameRGB32::C_FrameRGB32(const C_FrameRGB32& other)
    : I_Frame(other)
    , I_FrameImage(other)
    , I_FrameRGB32(other)
    , C_FrameImage(other)
{
}

I_Frame* C_FrameRGB32::Create(const C_FrameBaseParam* param)
{
    if (!param)
        RTE_THROW(RTE::Exception, QStringLiteral("Wrong parameter type, bit plane could not be created."));
    // The order matters: a share of a plane block wins over separate plane memories, and only
    // without both does the frame make sizeZ planes of its own. With plane memories, sizeZ is not
    // used.
    const auto* image = dynamic_cast<const C_FrameImageParam*>(param);
    if (image && !image->blockPlanes.empty())
        return new C_FrameRGB32(*image);
    if (!param->planeMemories.empty())
        return new C_FrameRGB32(param->sizeX, param->sizeY, param->planeMemories);
    return new C_FrameRGB32(param->sizeX, param->sizeY, param->sizeZ);
}

void C_FrameRGB32::ChangeComponentDataType(const std::string& name, E_DataType type, bool copyValues)
{
    const int index = GetComponentIndex(name);
    if (index < 0 || !IsComponentDeletable(index))
        RTE_THROW(RTE::Exception, QStringLiteral("Changing of data type of this component now allowed."));
    // Calls C_Frame directly and so passes over the override in C_FrameImage.
    C_Frame::ChangeComponentDataType(name, type, copyValues);
}

I_Frame* C_FrameRGB32::Clone(bool withData) const
{
    if (withData)
        return new C_FrameRGB32(*this);
    auto frame = std::make_unique<C_FrameRGB32>(m_sizeX, m_sizeY, m_sizeZ);
    AppendBlankComponentsTo(*frame);
    return frame.release();
}

bool C_FrameRGB32::IsEqual(const I_Frame* other) const
{
    return dynamic_cast<const C_FrameRGB32*>(other) && C_Frame::IsEqual(other);
}

double C_FrameRGB32::GetPixel(unsigned x, unsigned y, unsigned z) const
{
    return double(GetPixelAsInt(x, y, z));
}

int C_FrameRGB32::GetPixelAsInt(unsigned x, unsigned y, unsigned z) const
{
    return C_PlaneRGB::ToInt(GetRgb(x, y, z));
}

void C_FrameRGB32::SetPixel(unsigned x, unsigned y, unsigned z, double value)
{
    // The fraction is cut towards zero, so 255.9 becomes 255 and -1.5 becomes -1. NaN fails both
    // comparisons below and is stored as 0.
    const double truncated = std::trunc(value);
    // The int conversion of a value beyond the int range keeps no colour bits.
    const int n = (truncated >= -2147483648.0 && truncated <= 2147483647.0) ? int(truncated) : 0;
    SetPixelFromInt(x, y, z, n);
}

void C_FrameRGB32::SetPixelFromInt(unsigned x, unsigned y, unsigned z, int value)
{
    SetRgb(x, y, z, C_PlaneRGB::FromInt(value, false));
}

I_PlaneRGB* C_FrameRGB32::GetRgbPlane(unsigned z) const
{
    // Null when the plane of z is missing or is no RGB plane; the callers check for it.
    return dynamic_cast<I_PlaneRGB*>(GetImagePlane(z));
}

RgbQuad C_FrameRGB32::GetRgb(unsigned x, unsigned y, unsigned z) const
{
    const I_PlaneRGB* plane = GetRgbPlane(z);
    if (!plane || x >= plane->GetWidth() || y >= plane->GetHeight())
        return RgbQuad{};
    return plane->GetRgb(x, y);
}

void C_FrameRGB32::SetBlue(unsigned x, unsigned y, unsigned z, unsigned char value)
{
    // Reads the whole quad, changes one byte and writes it back, so the other channels keep their
    // values. SetGreen and SetRed work the same way.
    RgbQuad quad = GetRgb(x, y, z);
    quad.rgbBlue = value;
    SetRgb(x, y, z, quad);
}

void C_FrameRGB32::SetGreen(unsigned x, unsigned y, unsigned z, unsigned char value)
{
    RgbQuad quad = GetRgb(x, y, z);
    quad.rgbGreen = value;
    SetRgb(x, y, z, quad);
}

void C_FrameRGB32::SetRed(unsigned x, unsigned y, unsigned z, unsigned char value)
{
    RgbQuad quad = GetRgb(x, y, z);
    quad.rgbRed = value;
    SetRgb(x, y, z, quad);
}

void C_FrameRGB32::SetRgb(unsigned x, unsigned y, unsigned z, RgbQuad value)
{
    if (I_PlaneRGB* plane = GetRgbPlane(z))
        plane->SetRgb(x, y, value);
}

void C_FrameRGB32::FillRgb(RgbQuad value)
{
    // A plane that is not RGB is skipped, and the rest are still filled.
    for (unsigned z = 0; z < m_sizeZ; ++z)
        if (I_PlaneRGB* plane = GetRgbPlane(z))
            plane->FillRgb(value);
}

std::string C_FrameRGB32::GetFrameType() const
{
    return FT_RGB;
}

} // namespace BufferApi
