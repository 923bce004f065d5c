/*
 * Declares the colour variant of the image frame. Single-channel getters and setters are built on
 * GetRgb and SetRgb, so a subclass that changes those two changes the channel access as well. The
 * numeric pixel methods are overridden to treat a pixel as one integer packed from its quad.
 */
#pragma once

#include "Stratum/C_FrameImage.h"
#include "Stratum/I_FrameRGB32.h"

namespace BufferApi {

class I_PlaneRGB;

class C_FrameRGB32 : public C_FrameImage, public virtual I_FrameRGB32
{
public:
    C_FrameRGB32(unsigned sizeX, unsigned sizeY, unsigned sizeZ);
    // Planes over handed-in quads, each taking its memory over.
    C_FrameRGB32(unsigned sizeX, unsigned sizeY, const std::vector<void*>& planeMemory);
    // The pixel type is not forced to DT_RGB here as in the two constructors above; it comes from
    // the parameter.
    explicit C_FrameRGB32(const C_FrameImageParam& param);
    C_FrameRGB32(const C_FrameRGB32& other);

    void ChangeComponentDataType(const std::string& name, E_DataType type, bool copyValues) override;
    I_Frame* Clone(bool withData) const override;
    bool IsEqual(const I_Frame* other) const override;
    bool IsDifferent(const I_Frame* other) const override { return !IsEqual(other); }

    double GetPixel(unsigned x, unsigned y, unsigned z) const override;
    int GetPixelAsInt(unsigned x, unsigned y, unsigned z) const override;
    void SetPixel(unsigned x, unsigned y, unsigned z, double value) override;
    void SetPixelFromInt(unsigned x, unsigned y, unsigned z, int value) override;

    // Outside the frame this gives 0, which cannot be told from a pixel whose channel is 0.
    unsigned char GetBlue(unsigned x, unsigned y, unsigned z) const override { return GetRgb(x, y, z).rgbBlue; }
    unsigned char GetGreen(unsigned x, unsigned y, unsigned z) const override { return GetRgb(x, y, z).rgbGreen; }
    unsigned char GetRed(unsigned x, unsigned y, unsigned z) const override { return GetRgb(x, y, z).rgbRed; }
    // A zero quad for a position outside the frame.
    RgbQuad GetRgb(unsigned x, unsigned y, unsigned z) const override;
    void SetBlue(unsigned x, unsigned y, unsigned z, unsigned char value) override;
    void SetGreen(unsigned x, unsigned y, unsigned z, unsigned char value) override;
    void SetRed(unsigned x, unsigned y, unsigned z, unsigned char value) override;
    void SetRgb(unsigned x, unsigned y, unsigned z, RgbQuad value) override;
    // Covers all planes of the frame, not just one z.
    void FillRgb(RgbQuad value) override;

    std::string GetFrameType() const override;

    // The frame-factory creator of "FT_RGB".
    static I_Frame* Create(const C_FrameBaseParam* param);

private:
    // The returned plane still belongs to the frame and must not be deleted.
    I_PlaneRGB* GetRgbPlane(unsigned z) const;
};

} // namespace BufferApi
