/*
 * Declares a frame of several profiles with common x-values, layered on C_Frame's component list.
 * The value accessors work on two bound components, while the overrides of BindComponents and
 * ReplaceReferences keep those pointers in step with the list. Changing the number of profiles
 * resizes planes, so plane pointers and sizes fetched earlier should be fetched again afterwards.
 */
#pragma once

#include "Stratum/C_Frame.h"
#include "Stratum/I_FrameProfile.h"

namespace BufferApi {

class C_FrameProfile : public C_Frame, public virtual I_FrameProfile
{
public:
    C_FrameProfile(unsigned points, unsigned profiles, E_DataType type);
    C_FrameProfile(const C_FrameProfile& other);

    void ChangeComponentDataType(const std::string& name, E_DataType type, bool copyValues) override;
    I_Frame* Clone(bool withData) const override;
    // Leaves the frame unchanged and raises no error, as do CopyPlane and FillData below.
    void CopyArea(unsigned, unsigned, unsigned, const I_Frame*, unsigned, unsigned, unsigned, unsigned,
                  unsigned) override
    {
    }
    void CopyPlane(unsigned, const I_Frame*, unsigned) override {}
    E_DataType GetDataType() const override;
    void ClearData() override;
    void FillData(double) override {}
    bool IsEqual(const I_Frame* other) const override;
    // Goes through the virtual IsEqual, so a subclass that overrides only IsEqual stays
    // consistent.
    bool IsDifferent(const I_Frame* other) const override { return !IsEqual(other); }

    // Growing from 3 to 4 profiles is SetNumberOfProfiles(4), so it throws for a frame without
    // points.
    void AddProfile() override { SetNumberOfProfiles(m_sizeY + 1); }
    I_PlaneBase* GetProfilesPlane() const override;
    double GetProfileValue(unsigned x, unsigned p) const override;
    std::vector<double> GetValuesAtPoint(unsigned x) const override;
    void GetPoint(unsigned x, double* xValue, unsigned p, double* value) const override;
    std::vector<double> GetPointValues(unsigned x, double* xValue) const override;
    double GetXValue(unsigned x) const override;
    I_PlaneBase* GetXValuesPlane() const override;
    void SetNumberOfProfiles(unsigned count) override;
    void SetProfileValue(unsigned x, unsigned p, double value) override;
    void SetValuesAtPoint(unsigned x, std::vector<double> values) override;
    void SetPoint(unsigned x, double xValue, unsigned p, double value) override;
    void SetPointValues(unsigned x, double xValue, std::vector<double> values) override;
    void SetXValue(unsigned x, double xValue) override;

    C_FrameBaseParam* CreateFrameParam() const override;
    void BindComponents() override;
    std::string GetFrameType() const override;
    bool IsProtectedComponent(const C_Component* component) const override;
    bool IsProtectedComponentIndex(int index) const override;

    // The frame-factory creator of "FT_PROFILE".
    static I_Frame* Create(const C_FrameBaseParam* param);

protected:
    // Has to cover each component pointer this class keeps; a new one needs its own line there.
    void ReplaceReferences(const C_Component* old, C_Component* replacement) override;

private:
    // The bound components; their plane 0 holds the values.
    C_Component* m_profiles = nullptr;
    // Not owned through this pointer: the component sits in C_Frame's list, and BindComponents
    // sets the pointer again from there.
    C_Component* m_xValues = nullptr;
};

} // namespace BufferApi
