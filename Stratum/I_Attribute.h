#pragma once

#include <QString>

#include <map>
#include <string>

namespace Mv {
class LinearScale;
}

namespace BufferApi {

class I_PlaneBase;

enum E_AttributeType : int
{
    AT_DOUBLE = 1,
    AT_FLOAT = 2,
    AT_INT = 3,
    AT_STRING = 4,
    AT_UINT = 5,
    AT_WORD = 6,
    AT_PLANE = 7,
    AT_SCALE = 8,
    AT_VOLUME = 9
};

class I_AttributeBase
{
public:
    virtual ~I_AttributeBase() = default;
    // A deep copy of the same kind and name; the caller owns it.
    virtual I_AttributeBase* Clone() const = 0;
    virtual std::string GetName() const = 0;
    virtual E_AttributeType GetType() const = 0;
    virtual void SetName(const std::string& name) = 0;
    // The stored value, or the element array of an array or volume; null for scales.
    virtual void* GetRawData() = 0;
};

using AttributeMap = std::map<std::string, I_AttributeBase*>;

template <class T>
class I_Attribute : public virtual I_AttributeBase
{
public:
    virtual T Get() const = 0;
    virtual void Set(T value) = 0;
};

class I_AttributePlane : public virtual I_AttributeBase
{
public:
    virtual I_PlaneBase* GetPlane() const = 0;
    // Takes over a plane of this library (deleting the old one) and returns it; any other
    // plane, or null, leaves the attribute without plane and stays with the caller.
    virtual I_PlaneBase* SetPlane(I_PlaneBase* plane) = 0;
};

class I_AttributeScale : public virtual I_AttributeBase
{
public:
    virtual Mv::LinearScale& GetScale() = 0;
    virtual void SetScale(const Mv::LinearScale& scale) = 0;
};

// Values of sizeX x sizeY x sizeZ for several frames, kept in one plane of width sizeX and
// height sizeY * sizeZ * frames, blocks ordered by frame, then by z.
class I_AttributeVolume : public virtual I_AttributeBase
{
public:
    virtual I_PlaneBase* GetPlane() const = 0;
    virtual I_PlaneBase* SetPlane(I_PlaneBase* plane) = 0;
    virtual unsigned GetSizeZ() const = 0;
    virtual unsigned GetNumberOfFrames() const = 0;
    virtual void SetScaleX(const Mv::LinearScale& scale) = 0;
    virtual void SetScaleY(const Mv::LinearScale& scale) = 0;
    virtual void SetScaleZ(const Mv::LinearScale& scale) = 0;
    virtual void SetScaleI(const Mv::LinearScale& scale) = 0;
    virtual Mv::LinearScale& GetScaleX() = 0;
    virtual Mv::LinearScale& GetScaleY() = 0;
    virtual Mv::LinearScale& GetScaleZ() = 0;
    virtual Mv::LinearScale& GetScaleI() = 0;
};

// Equal when both hold the same names and the attributes under each name bear equal names.
bool AreAttributeMapsEqual(const AttributeMap& first, const AttributeMap& second);

} // namespace BufferApi
