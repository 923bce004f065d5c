#pragma once

#include "Stratum/I_PlaneBase.h"

#include <cstdint>
#include <memory>

namespace BufferApi {

class C_PlaneBaseParam;

// One zeroed allocation holding several planes of one type and size back to back.
class C_ConsecutivePlaneMemory
{
public:
    C_ConsecutivePlaneMemory(unsigned width, unsigned height, E_DataType type, unsigned count);
    ~C_ConsecutivePlaneMemory();
    C_ConsecutivePlaneMemory(const C_ConsecutivePlaneMemory&) = delete;
    C_ConsecutivePlaneMemory& operator=(const C_ConsecutivePlaneMemory&) = delete;

    void* GetPlaneMemory(unsigned index) const;
    std::uint64_t GetPlaneSize() const { return m_planeSize; }

private:
    std::uint64_t m_planeSize;
    unsigned char* m_block;
};

class C_PlaneBase : public virtual I_PlaneBase
{
public:
    unsigned GetWidth() const override { return m_width; }
    unsigned GetHeight() const override { return m_height; }
    bool IsDifferent(const I_PlaneBase* other) const override { return !IsSameSize(other); }
    bool IsSameSize(const I_PlaneBase* other) const override;

    // Writes the fill value into one element, without bounds check.
    virtual void ResetValue(unsigned x, unsigned y) = 0;

protected:
    C_PlaneBase(unsigned width, unsigned height) : m_width(width), m_height(height) {}

    bool Inside(unsigned x, unsigned y) const { return x < m_width && y < m_height; }

    unsigned m_width;
    unsigned m_height;
};

// Planes of the six numeric element types; instantiated in C_Plane.cpp only.
template <class T>
class C_Plane : public C_PlaneBase, public I_Plane<T>
{
public:
    // Own zeroed memory.
    C_Plane(unsigned width, unsigned height);
    // Takes over memory allocated with new T[] (own zeroed memory when null).
    C_Plane(unsigned width, unsigned height, T* memory);
    // Lives on memory that another owner keeps (a shared block of planes, an array of the
    // caller) and never frees it; holds keeper as long as it lives. Without a keeper the
    // owner keeps the memory alive until the plane is gone.
    C_Plane(unsigned width, unsigned height, T* memory, std::shared_ptr<const void> keeper);
    ~C_Plane() override;
    C_Plane(const C_Plane&) = delete;
    C_Plane& operator=(const C_Plane&) = delete;

    I_PlaneBase* Clone(bool copyData) const override;
    I_PlaneBase* CreateSame() const override;
    E_DataType GetDataType() const override;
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
    T Get(unsigned x, unsigned y) const override { return m_data[std::size_t(y) * m_width + x]; }
    void Set(unsigned x, unsigned y, T value) override { m_data[std::size_t(y) * m_width + x] = value; }
    void ResetValue(unsigned x, unsigned y) override { Set(x, y, m_fillValue); }

    T GetFillValue() const { return m_fillValue; }

private:
    void FreeData();

    T m_fillValue{};
    T* m_data = nullptr;
    // Set exactly while the plane lives on memory that is not its own.
    std::shared_ptr<const void> m_keeper;
};

extern template class C_Plane<unsigned char>;
extern template class C_Plane<unsigned short>;
extern template class C_Plane<int>;
extern template class C_Plane<unsigned int>;
extern template class C_Plane<float>;
extern template class C_Plane<double>;

// The plane-factory creator of the element type T.
template <class T>
I_PlaneBase* CreatePlaneOfType(const C_PlaneBaseParam& param);

namespace Private {

// Zeroed array of width * height elements, freed with delete[]; raises when it cannot be had.
template <class T>
T* AllocatePlaneMemory(unsigned width, unsigned height);

// The keeper of memory whose owner keeps it alive by other means: it frees nothing.
std::shared_ptr<const void> KeepNothing(const void* memory);

} // namespace Private

} // namespace BufferApi
