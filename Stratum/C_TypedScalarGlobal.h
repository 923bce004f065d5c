#pragma once

#include "Stratum/DataType.h"
#include "Trellis/LinearScale.h"

#include <QString>

#include <cstdint>
#include <list>
#include <string>

namespace BufferApi {

class I_AttributeBase;
class I_AttributeVolume;
class I_Buffer;
class I_PlaneBase;

// Names a global typed scalar: one volume attribute "TS:" + name of a buffer holding a block
// of sizeX x sizeY x sizeZ values per frame. The attribute is looked up at construction and
// after the handle's own changes; the buffer must outlive the handle.
class C_TypedScalarGlobal
{
public:
    enum ScaleAxis_t : std::int32_t
    {
        ScaleAxis_X = 0,
        ScaleAxis_Y = 1,
        ScaleAxis_Z = 2,
        ScaleAxis_I = 4
    };

    C_TypedScalarGlobal(I_Buffer* buffer, const std::string& name);
    C_TypedScalarGlobal(const C_TypedScalarGlobal&) = default;
    C_TypedScalarGlobal(C_TypedScalarGlobal&&) = default;
    C_TypedScalarGlobal& operator=(const C_TypedScalarGlobal&) = default;
    C_TypedScalarGlobal& operator=(C_TypedScalarGlobal&&) = default;
    ~C_TypedScalarGlobal() = default;

    // Copies the named global typed scalars (all of them for an empty list).
    static void Copy(const I_Buffer* source, const std::list<std::string>& names, I_Buffer* destination);

    void CopyFrom(const C_TypedScalarGlobal& source);
    // Takes the pixels of every frame of an image buffer, one block per frame.
    void ImportFromBuffer(const I_Buffer* source);
    // An image buffer of one frame block, or of all for -1; the caller owns it.
    I_Buffer* ExportToBuffer(int frameIndex) const;
    bool GetSize(std::uint32_t& sizeX, std::uint32_t& sizeY, std::uint32_t& sizeZ, std::uint32_t& frames) const;
    I_PlaneBase* GetPlaneWithVolumeData() const;
    Mv::LinearScale GetScale(ScaleAxis_t axis) const;
    void GetLinearScale(double& factor, double& offset, QString& unit, QString& description, ScaleAxis_t axis) const;
    void SetScale(ScaleAxis_t axis, const Mv::LinearScale& scale);
    void SetLinearScale(double factor, double offset, const QString& unit, const QString& description,
                        ScaleAxis_t axis);
    bool IsExisting() const { return m_attribute != nullptr; }
    void Remove();

private:
    I_AttributeBase* Find() const;
    I_AttributeVolume* Volume() const;
    Mv::LinearScale* ScaleOf(ScaleAxis_t axis) const;

    I_Buffer* m_buffer;
    std::string m_name;
    I_AttributeBase* m_attribute;
};

C_TypedScalarGlobal CreateTypedScalarGlobal(I_Buffer* buffer, const std::string& name, E_DataType type,
                                            std::uint32_t sizeX, std::uint32_t sizeY, std::uint32_t sizeZ,
                                            std::uint32_t frames);
// Whether the buffer has an attribute "TS:" + name, of whatever kind.
bool HasTypedScalarGlobal(const I_Buffer* buffer, const std::string& name);

} // namespace BufferApi
