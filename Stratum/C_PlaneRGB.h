#pragma once

#include "Stratum/C_Plane.h"

namespace BufferApi {

class I_PlaneRGB : public virtual I_PlaneBase
{
public:
    // (x, y) must be inside.
    virtual RgbQuad GetRgb(unsigned x, unsigned y) const = 0;
    virtual void SetRgb(unsigned x, unsigned y, RgbQuad value) = 0;
    virtual void FillRgb(RgbQuad value) = 0;
    virtual void SetFillRgb(RgbQuad value) = 0;
};

// Plane of colour quads; as a number a quad is blue + 256 * green + 65536 * red.
class C_PlaneRGB : public C_PlaneBase, public virtual I_PlaneRGB
{
public:
    C_PlaneRGB(unsigned width, unsigned height, RgbQuad* memory = nullptr);
    // On memory that another owner keeps, as the typed planes.
    C_PlaneRGB(unsigned width, unsigned height, RgbQuad* memory, std::shared_ptr<const void> keeper);
    ~C_PlaneRGB() override;
    C_PlaneRGB(const C_PlaneRGB&) = delete;
    C_PlaneRGB& operator=(const C_PlaneRGB&) = delete;

    I_PlaneBase* Clone(bool copyData) const override;
    I_PlaneBase* CreateSame() const override;
    E_DataType GetDataType() const override { return DT_RGB; }
    void* GetData() override { return m_data; }
    void* ReleaseData() override;
    double GetValue(unsigned x, unsigned y) const override;
    double GetValueUnchecked(unsigned x, unsigned y) const override;
    int GetValueAsInt(unsigned x, unsigned y) const override;
    void SetValue(unsigned x, unsigned y, double value) override;
    void SetValueUnchecked(unsigned x, unsigned y, double value) override;
    void SetValueFromInt(unsigned x, unsigned y, int value) override;
    void Crop(int x0, int x1, int y0, int y1) override;
    void Clear() override;
    void Fill(double value) override;
    void SetFillValue(double value) override;
    void ResetValue(unsigned x, unsigned y) override { SetRgb(x, y, m_fillValue); }

    RgbQuad GetRgb(unsigned x, unsigned y) const override { return m_data[std::size_t(y) * m_width + x]; }
    void SetRgb(unsigned x, unsigned y, RgbQuad value) override;
    void FillRgb(RgbQuad value) override;
    void SetFillRgb(RgbQuad value) override { m_fillValue = value; }

    RgbQuad GetFillRgb() const { return m_fillValue; }

    // The packed number of a quad, and quads from numbers (fourth byte from bits 24-31 or 0).
    static int ToInt(RgbQuad quad);
    static RgbQuad FromInt(int value, bool keepFourthByte);
    static RgbQuad FromDouble(double value, bool keepFourthByte);

private:
    void FreeData();

    RgbQuad* m_data = nullptr;
    RgbQuad m_fillValue{};
    std::shared_ptr<const void> m_keeper;
};

// The plane-factory creator of DT_RGB; handed-in memory is taken over as by the typed planes.
I_PlaneBase* CreatePlaneRGB(const C_PlaneBaseParam& param);

} // namespace BufferApi
