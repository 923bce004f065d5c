/*
 * Abstract interface common to image, profile and vector frames. Components are found by name or
 * index, and values are reached by component index and position, or in bulk through a component's
 * planes. Sizes, axis scales and the mask belong to the frame as a whole, whereas each component
 * has its own value scale and data type.
 */
#pragma once

#include "Stratum/DataType.h"
#include "Stratum/I_Attribute.h"

#include <string>
#include <vector>

namespace Mv {
class LinearScale;
}

namespace BufferApi {

class I_Component;
class I_PlaneBase;

// Named components over one grid of size X x Y x Z, with attributes, axis scales and an
// optional mask (0 invalid, anything else valid; no mask: valid everywhere).
class I_Frame
{
public:
    // A string object built at program start, so static initialisers in other source files must
    // not rely on it being ready.
    static const std::string COMPONENT_MASK;

    // Virtual because frames are deleted through I_Frame pointers, as FrameCreation.cpp does when
    // a cast fails.
    virtual ~I_Frame() = default;

    virtual void AddAttribute(I_AttributeBase* attribute) = 0;
    // A default argument is taken from the static type at the call, so an override that declares
    // another default would behave differently depending on the pointer used.
    virtual unsigned AddComponent(const std::string& name, E_DataType type,
                                  const std::vector<void*>& planeMemory = {}) = 0;
    virtual void ChangeComponentDataType(const std::string& name, E_DataType type, bool copyValues) = 0;
    virtual void CopyAttributes(const AttributeMap& attributes) = 0;
    virtual I_Frame* Clone(bool withData) const = 0;
    // Bounds come corner by corner here (x0, y0, x1, y1) but axis by axis in CreateSubFrame and
    // Crop (x0, x1, y0, y1). Corners (0, 0) and (9, 4) are 0, 0, 9, 4 here and 0, 9, 0, 4 there; a
    // mix-up still compiles.
    virtual void CopyArea(unsigned x, unsigned y, unsigned z, const I_Frame* source, unsigned x0, unsigned y0,
                          unsigned x1, unsigned y1, unsigned sourceZ) = 0;
    virtual void CopyPlane(unsigned z, const I_Frame* source, unsigned sourceZ) = 0;
    virtual I_AttributePlane* CreateAttributePlane(const std::string& name, unsigned sizeX, unsigned sizeY,
                                                   E_DataType type) = 0;
    virtual bool CreateMask() = 0;
    virtual bool AddMaskComponent(const std::vector<void*>& planeMemory = {}) = 0;
    virtual void RemoveAttribute(const std::string& name) = 0;
    virtual void RemoveAllAttributes() = 0;
    virtual void RemoveComponentByName(const std::string& name) = 0;
    virtual void RemoveComponent(int index) = 0;
    virtual void RemoveMask() = 0;
    virtual I_Frame* CreateSubFrame(unsigned x0, unsigned x1, unsigned y0, unsigned y1, unsigned z0,
                                    unsigned z1) const = 0;
    virtual const AttributeMap& GetAttributes() const = 0;
    virtual I_AttributeBase* GetAttribute(const std::string& name) const = 0;
    virtual unsigned GetNumberOfComponents() const = 0;
    // Look the index up again after components were removed, since an older one may then mean a
    // different component.
    virtual int GetComponentIndex(const std::string& name) const = 0;
    virtual I_Component* GetComponentByName(const std::string& name) const = 0;
    virtual I_Component* GetComponent(int index) const = 0;
    virtual std::string GetComponentName(int index) const = 0;
    // A double holds every byte, word, 32-bit integer and float value exactly, so reading through
    // it loses nothing for these types; writing a double into a narrower type can.
    virtual double GetValue(int component, unsigned x, unsigned y, unsigned z) const = 0;
    virtual I_PlaneBase* GetPlane(int component, unsigned z) const = 0;
    virtual const Mv::LinearScale& GetComponentScale(int component) const = 0;
    virtual E_DataType GetComponentDataType(int component) const = 0;
    virtual E_DataType GetDataType() const = 0;
    // True for every position both without a mask and with a mask that has no zeros; HasMask tells
    // the two apart.
    virtual bool IsValid(unsigned x, unsigned y, unsigned z) const = 0;
    virtual std::string GetName() const = 0;
    virtual const Mv::LinearScale& GetScaleI() const = 0;
    virtual const Mv::LinearScale& GetScaleX() const = 0;
    virtual const Mv::LinearScale& GetScaleY() const = 0;
    virtual const Mv::LinearScale& GetScaleZ() const = 0;
    virtual void GetSize(unsigned& x, unsigned& y, unsigned& z) const = 0;
    virtual unsigned GetSizeX() const = 0;
    virtual unsigned GetSizeY() const = 0;
    virtual unsigned GetSizeZ() const = 0;
    virtual bool HasMask() const = 0;
    virtual bool IsComponentDeletable(int index) const = 0;
    // Takes signed bounds and changes this frame, while CreateSubFrame is const, takes unsigned
    // bounds and returns another frame.
    virtual void Crop(int x0, int x1, int y0, int y1, int z0, int z1) = 0;
    virtual void SetSize(unsigned x, unsigned y, unsigned z) = 0;
    virtual void SetSizeLike(const I_Frame* other) = 0;
    virtual I_AttributeBase* CreateAttribute(const std::string& name, E_AttributeType type) = 0;
    virtual void RenameComponent(int index, const std::string& name) = 0;
    virtual void SetValue(int component, unsigned x, unsigned y, unsigned z, double value) = 0;
    virtual void SetComponentScale(int component, const Mv::LinearScale& scale) = 0;
    virtual void SetValid(unsigned x, unsigned y, unsigned z, bool valid) = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual void SetScaleI(const Mv::LinearScale& scale) = 0;
    virtual void SetScaleX(const Mv::LinearScale& scale) = 0;
    virtual void SetScaleY(const Mv::LinearScale& scale) = 0;
    virtual void SetScaleZ(const Mv::LinearScale& scale) = 0;
    virtual void CopyScales(const I_Frame* source) = 0;
    virtual void ClearData() = 0;
    virtual void FillData(double value) = 0;
    virtual bool IsDifferent(const I_Frame* other) const = 0;
    virtual bool IsEqual(const I_Frame* other) const = 0;
};

} // namespace BufferApi
