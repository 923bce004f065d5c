#pragma once

#include "Stratum/C_Frame.h"
#include "Stratum/I_FrameImage.h"

namespace BufferApi {

class C_FrameImageParam;

class C_FrameImage : public C_Frame, public virtual I_FrameImage
{
public:
    // Size Z planes of the type (size Z may be 0: PIXEL without planes).
    C_FrameImage(unsigned sizeX, unsigned sizeY, unsigned sizeZ, E_DataType type);
    // One plane per address, each taking its memory over (null: own memory).
    C_FrameImage(unsigned sizeX, unsigned sizeY, E_DataType type, const std::vector<void*>& planeMemory);
    // One plane on the parameter's share of a block of consecutive planes.
    explicit C_FrameImage(const C_FrameImageParam& param);
    C_FrameImage(const C_FrameImage& other);

    void ChangeComponentDataType(const std::string& name, E_DataType type, bool copyValues) override;
    I_Frame* Clone(bool withData) const override;
    E_DataType GetDataType() const override;
    const Mv::LinearScale& GetScaleI() const override;
    void SetScaleI(const Mv::LinearScale& scale) override;
    void ClearData() override;
    void FillData(double value) override;
    bool IsEqual(const I_Frame* other) const override;
    bool IsDifferent(const I_Frame* other) const override { return !IsEqual(other); }

    I_FrameImage* CloneWithDataType(E_DataType type) const override;
    double GetPixel(unsigned x, unsigned y, unsigned z) const override;
    int GetPixelAsInt(unsigned x, unsigned y, unsigned z) const override;
    I_PlaneBase* GetImagePlane(unsigned z) const override;
    void* GetImagePlaneData(unsigned z) const override;
    void SetPixel(unsigned x, unsigned y, unsigned z, double value) override;
    void SetPixelFromInt(unsigned x, unsigned y, unsigned z, int value) override;

    C_FrameBaseParam* CreateFrameParam() const override;
    void BindComponents() override;
    std::string GetFrameType() const override;
    bool IsProtectedComponent(const C_Component* component) const override;
    bool IsProtectedComponentIndex(int index) const override;

    // The frame-factory creator of "FT_IMAGE".
    static I_Frame* Create(const C_FrameBaseParam* param);

protected:
    void ReplaceReferences(const C_Component* old, C_Component* replacement) override;
    // Every component but PIXEL, without values, appended to target; then target binds.
    void AppendBlankComponentsTo(C_FrameImage& target) const;

    C_Component* m_pixel = nullptr;
};

} // namespace BufferApi
