#pragma once

#include "Stratum/I_Frame.h"

namespace BufferApi {

// m profiles of n points over one x axis: XVALUES is n x 1, PROFILES n x m (row p is profile p).
class I_FrameProfile : public virtual I_Frame
{
public:
    static const std::string COMPONENT_XVALUES;
    static const std::string COMPONENT_PROFILES;
    static const std::string FT_PROFILE;

    virtual void AddProfile() = 0;
    virtual I_PlaneBase* GetProfilesPlane() const = 0;
    virtual double GetProfileValue(unsigned x, unsigned p) const = 0;
    virtual std::vector<double> GetValuesAtPoint(unsigned x) const = 0;
    virtual void GetPoint(unsigned x, double* xValue, unsigned p, double* value) const = 0;
    virtual std::vector<double> GetPointValues(unsigned x, double* xValue) const = 0;
    virtual double GetXValue(unsigned x) const = 0;
    virtual I_PlaneBase* GetXValuesPlane() const = 0;
    virtual void SetNumberOfProfiles(unsigned count) = 0;
    virtual void SetProfileValue(unsigned x, unsigned p, double value) = 0;
    virtual void SetValuesAtPoint(unsigned x, std::vector<double> values) = 0;
    virtual void SetPoint(unsigned x, double xValue, unsigned p, double value) = 0;
    virtual void SetPointValues(unsigned x, double xValue, std::vector<double> values) = 0;
    virtual void SetXValue(unsigned x, double xValue) = 0;
};

} // namespace BufferApi
