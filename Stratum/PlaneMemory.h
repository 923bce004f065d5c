#pragma once

#include "Stratum/DataType.h"

namespace BufferApi {

// Frees an element block of a plane of the type, as I_PlaneBase::ReleaseData gives it out.
void FreePlaneMemory(E_DataType type, void* memory);

namespace Private {

// new T[width * height], advised onto huge pages when large but not filled; raises
// "Not enough free memory available." when it cannot be had.
template <class T>
T* AllocateUnfilledPlaneMemory(unsigned width, unsigned height);

// The element block of one plane of width x height elements of a type, allocated as the
// plane frees it (new[] of the element type) but not filled: for reads that overwrite
// every element. It frees itself unless it was handed to a plane with Release.
class PlaneMemory
{
public:
    PlaneMemory() = default;
    // Raises "Not enough free memory available." when it cannot be had.
    PlaneMemory(E_DataType type, unsigned width, unsigned height);
    ~PlaneMemory();
    PlaneMemory(PlaneMemory&& other) noexcept;
    PlaneMemory& operator=(PlaneMemory&& other) noexcept;
    PlaneMemory(const PlaneMemory&) = delete;
    PlaneMemory& operator=(const PlaneMemory&) = delete;

    void* Get() const { return m_data; }
    void* Release();

private:
    E_DataType m_type = DT_UNKNOWN;
    void* m_data = nullptr;
};

} // namespace Private
} // namespace BufferApi
