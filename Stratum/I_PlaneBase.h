#pragma once

#include "Stratum/DataType.h"

namespace BufferApi {

// A row-major 2-D array of one element type; element (x, y) is number y * width + x.
class I_PlaneBase
{
public:
    virtual ~I_PlaneBase() = default;
    virtual I_PlaneBase* Clone(bool copyData) const = 0;
    virtual I_PlaneBase* CreateSame() const = 0;
    virtual E_DataType GetDataType() const = 0;
    virtual void* GetData() = 0;
    // Hands the element memory to the caller, who frees it with delete[].
    virtual void* ReleaseData() = 0;
    virtual double GetValue(unsigned x, unsigned y) const = 0;
    virtual double GetValueUnchecked(unsigned x, unsigned y) const = 0;
    virtual int GetValueAsInt(unsigned x, unsigned y) const = 0;
    virtual unsigned GetWidth() const = 0;
    virtual unsigned GetHeight() const = 0;
    virtual void SetValue(unsigned x, unsigned y, double value) = 0;
    virtual void SetValueUnchecked(unsigned x, unsigned y, double value) = 0;
    virtual void SetValueFromInt(unsigned x, unsigned y, int value) = 0;
    virtual void Crop(int x0, int x1, int y0, int y1) = 0;
    virtual void Clear() = 0;
    virtual void Fill(double value) = 0;
    virtual void SetFillValue(double value) = 0;
    virtual bool IsDifferent(const I_PlaneBase* other) const = 0;
    virtual bool IsSameSize(const I_PlaneBase* other) const = 0;
};

// Typed element access without bounds checks.
template <class T>
class I_Plane : public virtual I_PlaneBase
{
public:
    virtual T Get(unsigned x, unsigned y) const = 0;
    virtual void Set(unsigned x, unsigned y, T value) = 0;
};

template <class T>
bool IsOfType(const I_PlaneBase& plane)
{
    constexpr E_DataType type = GetDataType<T>();
    return type != DT_UNKNOWN && plane.GetDataType() == type;
}

} // namespace BufferApi
