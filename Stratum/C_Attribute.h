/*
 * Declares the attribute classes and the parameter objects from which they are created. Single
 * values and strings share one template, while planes, scales and volumes have classes of their
 * own; the name is kept in a common base. Parameters travel as their base type and are told apart
 * by dynamic_cast in the creators. Clone returns a new object under the same name, and GetRawData
 * points into the attribute or its plane, or is null where there is no such data.
 */
#pragma once

#include "Stratum/C_PlaneFactory.h"
#include "Stratum/I_Attribute.h"
#include "Trellis/LinearScale.h"

#include <memory>
#include <type_traits>

namespace BufferApi {

// Enough by itself to create an attribute with default content. The virtual destructor makes the
// type polymorphic, which the dynamic_cast in the creators needs.
class C_AttributeBaseParam
{
public:
    explicit C_AttributeBaseParam(const std::string& name) : m_name(name) {}
    C_AttributeBaseParam(const C_AttributeBaseParam&) = default;
    C_AttributeBaseParam& operator=(const C_AttributeBaseParam&) = default;
    virtual ~C_AttributeBaseParam() = default;

    std::string GetName() const { return m_name; }

private:
    std::string m_name;
};

template <class T>
class C_AttributeParam : public C_AttributeBaseParam
{
public:
    C_AttributeParam(const std::string& name, const T& value) : C_AttributeBaseParam(name), value(value) {}

    T value;
};

// The first base carries the name to a creator, the second the size of one slice. CreatePlane
// ignores the depth and the frame count; CreateVolume multiplies them into the height of its
// plane.
class C_AttributePlaneParam : public C_AttributeBaseParam, public C_PlaneBaseParam
{
public:
    C_AttributePlaneParam(const std::string& name, unsigned sizeX, unsigned sizeY, E_DataType dataType,
                          unsigned sizeZ = 1, unsigned frameCount = 1)
        : C_AttributeBaseParam(name)
        , C_PlaneBaseParam(sizeX, sizeY)
        , dataType(dataType)
        , sizeZ(sizeZ)
        , frameCount(frameCount)
    {
    }

    E_DataType dataType;
    unsigned sizeZ;
    unsigned frameCount;
};

class C_AttributeBase : public virtual I_AttributeBase
{
public:
    std::string GetName() const override { return m_name; }
    void SetName(const std::string& name) override { m_name = name; }

protected:
    explicit C_AttributeBase(const std::string& name) : m_name(name) {}

private:
    std::string m_name;
};

template <class T>
class C_Attribute : public C_AttributeBase, public I_Attribute<T>
{
public:
    explicit C_Attribute(const std::string& name, T value = T{}) : C_AttributeBase(name), m_value(value) {}

    I_AttributeBase* Clone() const override { return new C_Attribute<T>(GetName(), m_value); }
    E_AttributeType GetType() const override
    {
        // The last branch takes every type not named before it, so a new T needs a branch of its
        // own or it reports AT_WORD.
        if constexpr (std::is_same_v<T, double>)
            return AT_DOUBLE;
        else if constexpr (std::is_same_v<T, float>)
            return AT_FLOAT;
        else if constexpr (std::is_same_v<T, int>)
            return AT_INT;
        else if constexpr (std::is_same_v<T, QString>)
            return AT_STRING;
        else if constexpr (std::is_same_v<T, unsigned int>)
            return AT_UINT;
        else
            return AT_WORD;
    }
    // Points at the member itself: a write through it changes the value, and it is valid only as
    // long as the attribute. For a QString it is the string object, not its characters.
    void* GetRawData() override { return &m_value; }
    T Get() const override { return m_value; }
    void Set(T value) override { m_value = std::move(value); }

private:
    T m_value;
};

// Users of the header link to the instances in C_Attribute.cpp, so both lists must name the same
// types.
extern template class C_Attribute<double>;
extern template class C_Attribute<float>;
extern template class C_Attribute<int>;
extern template class C_Attribute<QString>;
extern template class C_Attribute<unsigned int>;
extern template class C_Attribute<unsigned short>;

class C_AttributePlane : public C_AttributeBase, public I_AttributePlane
{
public:
    explicit C_AttributePlane(const std::string& name) : C_AttributeBase(name) {}

    I_AttributeBase* Clone() const override;
    E_AttributeType GetType() const override { return AT_PLANE; }
    void* GetRawData() override;
    // The attribute keeps ownership; a later SetPlane with another plane deletes this one.
    I_PlaneBase* GetPlane() const override { return m_plane.get(); }
    // Returns the plane when the attribute has taken it over. Null means that it has not, and the
    // caller still owns what it passed.
    I_PlaneBase* SetPlane(I_PlaneBase* plane) override;

private:
    std::unique_ptr<I_PlaneBase> m_plane;
};

class C_AttributeScale : public C_AttributeBase, public I_AttributeScale
{
public:
    explicit C_AttributeScale(const std::string& name) : C_AttributeBase(name) {}

    I_AttributeBase* Clone() const override;
    E_AttributeType GetType() const override { return AT_SCALE; }
    void* GetRawData() override { return nullptr; }
    // Refers to the member itself, so changes made through it need no SetScale.
    Mv::LinearScale& GetScale() override { return m_scale; }
    void SetScale(const Mv::LinearScale& scale) override { m_scale = scale; }

private:
    Mv::LinearScale m_scale;
};

// The depth and frame count are fixed at construction and SetPlane leaves them alone, so a plane
// set later has to fit them.
class C_AttributeVolume : public C_AttributeBase, public I_AttributeVolume
{
public:
    C_AttributeVolume(const std::string& name, unsigned sizeZ = 1, unsigned frameCount = 1)
        : C_AttributeBase(name), m_sizeZ(sizeZ), m_frameCount(frameCount)
    {
    }

    I_AttributeBase* Clone() const override;
    E_AttributeType GetType() const override { return AT_VOLUME; }
    void* GetRawData() override;
    I_PlaneBase* GetPlane() const override { return m_plane.get(); }
    I_PlaneBase* SetPlane(I_PlaneBase* plane) override;
    unsigned GetSizeZ() const override { return m_sizeZ; }
    unsigned GetNumberOfFrames() const override { return m_frameCount; }
    void SetScaleX(const Mv::LinearScale& scale) override { m_scaleX = scale; }
    void SetScaleY(const Mv::LinearScale& scale) override { m_scaleY = scale; }
    void SetScaleZ(const Mv::LinearScale& scale) override { m_scaleZ = scale; }
    void SetScaleI(const Mv::LinearScale& scale) override { m_scaleI = scale; }
    Mv::LinearScale& GetScaleX() override { return m_scaleX; }
    Mv::LinearScale& GetScaleY() override { return m_scaleY; }
    Mv::LinearScale& GetScaleZ() override { return m_scaleZ; }
    Mv::LinearScale& GetScaleI() override { return m_scaleI; }

private:
    std::unique_ptr<I_PlaneBase> m_plane;
    unsigned m_sizeZ;
    unsigned m_frameCount;
    Mv::LinearScale m_scaleX;
    Mv::LinearScale m_scaleY;
    Mv::LinearScale m_scaleZ;
    Mv::LinearScale m_scaleI;
};

// The factory creators of the nine kinds.
namespace AttributeCreators {
// The creators return an object made with new, which passes to the caller.
I_AttributeBase* CreateDouble(const C_AttributeBaseParam& param);
I_AttributeBase* CreateFloat(const C_AttributeBaseParam& param);
I_AttributeBase* CreateInt(const C_AttributeBaseParam& param);
I_AttributeBase* CreateString(const C_AttributeBaseParam& param);
I_AttributeBase* CreateUInt(const C_AttributeBaseParam& param);
I_AttributeBase* CreateWord(const C_AttributeBaseParam& param);
I_AttributeBase* CreatePlane(const C_AttributeBaseParam& param);
I_AttributeBase* CreateScale(const C_AttributeBaseParam& param);
I_AttributeBase* CreateVolume(const C_AttributeBaseParam& param);
} // namespace AttributeCreators

} // namespace BufferApi
