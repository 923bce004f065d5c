/*
 * Stands in for a plane whose elements have no matching data type: it has a size and zeroed bytes,
 * but its numeric getters answer 0 and its setters change nothing. The attribute owns one such
 * plane and passes size and raw-data requests on to it. The bytes can be reached only through the
 * raw pointer, so a reader has to go by the reported type.
 */
#pragma once

// A plane of an element type that the buffer library has no plane for (bool), in a
// plane attribute of its own: what another library could hand over, and what no
// conversion to an array may trip over.

#include "Stratum/I_Attribute.h"
#include "Stratum/I_PlaneBase.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace brindle::probe {

class BoolPlane final : public BufferApi::I_PlaneBase
{
public:
    // Widening before the multiplication keeps the product from wrapping in unsigned; 2 x 2 gives
    // 4 bytes, all zero.
    BoolPlane(unsigned width, unsigned height) : m_width(width), m_height(height), m_data(std::size_t(width) * height)
    {
    }

    I_PlaneBase* Clone(bool) const override { return new BoolPlane(m_width, m_height); }
    I_PlaneBase* CreateSame() const override { return new BoolPlane(m_width, m_height); }
    // No enumerator fits bool, so code that picks a conversion by type finds none here.
    BufferApi::E_DataType GetDataType() const override { return BufferApi::DT_UNKNOWN; }
    void* GetData() override { return m_data.data(); }
    // Null because the vector keeps its memory; nothing is handed over.
    void* ReleaseData() override { return nullptr; }
    double GetValue(unsigned, unsigned) const override { return 0; }
    double GetValueUnchecked(unsigned, unsigned) const override { return 0; }
    int GetValueAsInt(unsigned, unsigned) const override { return 0; }
    unsigned GetWidth() const override { return m_width; }
    unsigned GetHeight() const override { return m_height; }
    void SetValue(unsigned, unsigned, double) override {}
    void SetValueUnchecked(unsigned, unsigned, double) override {}
    void SetValueFromInt(unsigned, unsigned, int) override {}
    void Crop(int, int, int, int) override {}
    void Clear() override {}
    void Fill(double) override {}
    void SetFillValue(double) override {}
    // Holds even when a plane is compared with itself, as no contents are looked at.
    bool IsDifferent(const I_PlaneBase*) const override { return true; }
    bool IsSameSize(const I_PlaneBase*) const override { return false; }

private:
    unsigned m_width;
    unsigned m_height;
    // One byte per element, since std::vector<bool> packs bits and offers no data() pointer.
    std::vector<unsigned char> m_data;
};

class BoolPlaneAttribute final : public BufferApi::I_AttributePlane
{
public:
    BoolPlaneAttribute(const std::string& name, unsigned width, unsigned height)
        : m_name(name), m_plane(std::make_unique<BoolPlane>(width, height))
    {
    }

    I_AttributeBase* Clone() const override
    {
        // Name and size carry over; the new plane starts zeroed, with its own memory.
        return new BoolPlaneAttribute(m_name, m_plane->GetWidth(), m_plane->GetHeight());
    }
    std::string GetName() const override { return m_name; }
    BufferApi::E_AttributeType GetType() const override { return BufferApi::AT_PLANE; }
    void SetName(const std::string& name) override { m_name = name; }
    void* GetRawData() override { return m_plane->GetData(); }
    BufferApi::I_PlaneBase* GetPlane() const override { return m_plane.get(); }
    // The argument is ignored and not taken over, so m_plane is never null or replaced.
    BufferApi::I_PlaneBase* SetPlane(BufferApi::I_PlaneBase*) override { return nullptr; }

private:
    std::string m_name;
    std::unique_ptr<BoolPlane> m_plane;
};

} // namespace brindle::probe
