#pragma once

#include "Stratum/I_Component.h"
#include "Trellis/LinearScale.h"

#include <vector>

namespace BufferApi {

class I_Frame;

class C_Component : public I_Component
{
public:
    // With a size source and createPlanes, makes one plane per z of the source's size,
    // on planeMemory[z] when planeMemory is not empty.
    C_Component(const std::string& name, E_DataType type, const I_Frame* sizeSource = nullptr,
                bool createPlanes = false, const std::vector<void*>& planeMemory = {});
    C_Component(const C_Component& other);
    C_Component& operator=(const C_Component&) = delete;
    ~C_Component() override;

    E_DataType GetDataType() const override { return m_type; }
    std::string GetName() const override { return m_name; }
    Mv::LinearScale& GetScale() override { return m_scale; }
    const Mv::LinearScale& GetScale() const { return m_scale; }
    unsigned GetNumberOfPlanes() const override { return unsigned(m_planes.size()); }
    I_PlaneBase* GetPlane(unsigned index) const override;
    void SetPlane(unsigned index, std::shared_ptr<I_PlaneBase> plane) override;
    void SetScale(const Mv::LinearScale& scale) override { m_scale = scale; }

    C_Component* Clone(bool copyData) const;
    bool IsEqual(const C_Component* other) const;
    void AddPlane(I_PlaneBase* plane);
    void InsertPlanes(unsigned index, unsigned count, I_PlaneBase* plane);
    void RemovePlane(unsigned index);
    void TruncatePlanes(int count);
    void RemovePlanes(int first, int count);
    void ClearPlanes() { m_planes.clear(); }
    // Only the frame renames its components.
    void SetName(const std::string& name) { m_name = name; }

    // Replaces the whole stack at once (frame size changes build the new stack first).
    void SwapPlanes(std::vector<std::shared_ptr<I_PlaneBase>>& planes) { m_planes.swap(planes); }
    const std::vector<std::shared_ptr<I_PlaneBase>>& GetPlanes() const { return m_planes; }

private:
    std::vector<std::shared_ptr<I_PlaneBase>> m_planes;
    E_DataType m_type;
    Mv::LinearScale m_scale;
    std::string m_name;
};

// The default value scale of a new component: factor 1, offset 0, unit "counts".
Mv::LinearScale DefaultComponentScale();

} // namespace BufferApi
