/*
 * Holds what the frame kinds have in common: a list of component pointers, three sizes, three axis
 * scales, a name and attributes. A kind derives from it, appends its components in its constructor
 * and may cache pointers to some of them. Such caches point into the list, so BindComponents sets
 * them again after the list was filled by copying, and ReplaceReferences keeps them right when an
 * entry leaves or is swapped. Lookups by name use an index that is built lazily and has to be
 * dropped when a component is renamed or removed.
 */
#pragma once

#include "Stratum/C_Component.h"
#include "Stratum/I_Frame.h"
#include "Trellis/LinearScale.h"

#include <unordered_map>
#include <vector>

namespace BufferApi {

class C_FrameBaseParam;

// What every frame kind shares; the kinds add their own components and bindings.
class C_Frame : public virtual I_Frame
{
public:
    ~C_Frame() override;
    // Memberwise assignment would leave two frames holding the same component pointers, and the
    // pointers a kind caches would still refer to the old list. Copies go through the protected
    // copy constructor instead.
    C_Frame& operator=(const C_Frame&) = delete;

    void AddAttribute(I_AttributeBase* attribute) override;
    unsigned AddComponent(const std::string& name, E_DataType type,
                          const std::vector<void*>& planeMemory = {}) override;
    void ChangeComponentDataType(const std::string& name, E_DataType type, bool copyValues) override;
    void CopyAttributes(const AttributeMap& attributes) override;
    void CopyArea(unsigned x, unsigned y, unsigned z, const I_Frame* source, unsigned x0, unsigned y0, unsigned x1,
                  unsigned y1, unsigned sourceZ) override;
    void CopyPlane(unsigned z, const I_Frame* source, unsigned sourceZ) override;
    I_AttributePlane* CreateAttributePlane(const std::string& name, unsigned sizeX, unsigned sizeY,
                                           E_DataType type) override;
    bool CreateMask() override;
    bool AddMaskComponent(const std::vector<void*>& planeMemory = {}) override;
    void RemoveAttribute(const std::string& name) override;
    void RemoveAllAttributes() override;
    void RemoveComponentByName(const std::string& name) override;
    void RemoveComponent(int index) override;
    void RemoveMask() override;
    I_Frame* CreateSubFrame(unsigned x0, unsigned x1, unsigned y0, unsigned y1, unsigned z0,
                            unsigned z1) const override;
    // Hands out the member itself, so the reference shows later changes and ends with the frame.
    const AttributeMap& GetAttributes() const override { return m_attributes; }
    I_AttributeBase* GetAttribute(const std::string& name) const override;
    unsigned GetNumberOfComponents() const override { return unsigned(m_components.size()); }
    int GetComponentIndex(const std::string& name) const override;
    I_Component* GetComponentByName(const std::string& name) const override;
    I_Component* GetComponent(int index) const override { return GetComponentAt(index); }
    std::string GetComponentName(int index) const override;
    double GetValue(int component, unsigned x, unsigned y, unsigned z) const override;
    I_PlaneBase* GetPlane(int component, unsigned z) const override;
    const Mv::LinearScale& GetComponentScale(int component) const override;
    E_DataType GetComponentDataType(int component) const override;
    bool IsValid(unsigned x, unsigned y, unsigned z) const override;
    std::string GetName() const override { return m_name; }
    // Unlike the X, Y and Z scales, this one has no member here. A kind can supply it from a
    // component, as C_FrameImage does with its pixel component.
    const Mv::LinearScale& GetScaleI() const override;
    const Mv::LinearScale& GetScaleX() const override { return m_scaleX; }
    const Mv::LinearScale& GetScaleY() const override { return m_scaleY; }
    const Mv::LinearScale& GetScaleZ() const override { return m_scaleZ; }
    void GetSize(unsigned& x, unsigned& y, unsigned& z) const override;
    unsigned GetSizeX() const override { return m_sizeX; }
    unsigned GetSizeY() const override { return m_sizeY; }
    unsigned GetSizeZ() const override { return m_sizeZ; }
    bool HasMask() const override { return m_mask != nullptr; }
    // Asks the virtual index check, so a kind that protects more components changes this answer
    // without overriding it.
    bool IsComponentDeletable(int index) const override { return !IsProtectedComponentIndex(index); }
    void Crop(int x0, int x1, int y0, int y1, int z0, int z1) override;
    void SetSize(unsigned x, unsigned y, unsigned z) override;
    void SetSizeLike(const I_Frame* other) override;
    I_AttributeBase* CreateAttribute(const std::string& name, E_AttributeType type) override;
    void RenameComponent(int index, const std::string& name) override;
    void SetValue(int component, unsigned x, unsigned y, unsigned z, double value) override;
    void SetComponentScale(int component, const Mv::LinearScale& scale) override;
    void SetValid(unsigned x, unsigned y, unsigned z, bool valid) override;
    void SetName(const std::string& name) override { m_name = name; }
    // Ignored here because the base has nowhere to keep it; C_FrameImage overrides this and passes
    // the scale to its pixel component.
    void SetScaleI(const Mv::LinearScale&) override {}
    void SetScaleX(const Mv::LinearScale& scale) override { m_scaleX = scale; }
    void SetScaleY(const Mv::LinearScale& scale) override { m_scaleY = scale; }
    void SetScaleZ(const Mv::LinearScale& scale) override { m_scaleZ = scale; }
    void CopyScales(const I_Frame* source) override;
    // Negates the virtual IsEqual, so a kind that overrides only IsEqual keeps the two answers
    // consistent.
    bool IsDifferent(const I_Frame* other) const override { return !IsEqual(other); }
    bool IsEqual(const I_Frame* other) const override;

    // The caller owns the parameter.
    virtual C_FrameBaseParam* CreateFrameParam() const;
    // C_FrameImage calls this on a newly built target before it appends the cloned components.
    virtual void CopyPropertiesTo(C_Frame* target) const;
    // Sets the cached component pointers from the list. An override also has to call the base
    // version, as C_FrameImage does. A base constructor cannot reach a kind's override by a
    // virtual call, so the kind's own copy constructor makes the call.
    virtual void BindComponents();
    virtual std::string GetFrameType() const = 0;
    // This and the index form below state one rule twice. A kind has to override both in step,
    // since IsComponentDeletable asks only the index form.
    virtual bool IsProtectedComponent(const C_Component* component) const;
    virtual bool IsProtectedComponentIndex(int index) const;

    C_Component* FindComponent(const std::string& name) const;
    C_Component* GetComponentAt(int index) const;
    unsigned GetComponentCount() const { return unsigned(m_components.size()); }
    // Callers pass a component they have just made or cloned and do not delete it afterwards.
    unsigned AppendComponent(C_Component* component);

protected:
    // Takes sizes only; the components come from the kind's constructor, which runs once the sizes
    // are in place.
    C_Frame(unsigned sizeX, unsigned sizeY, unsigned sizeZ);
    // Deep copy: attributes, scales, name, sizes and components with their values.
    C_Frame(const C_Frame& other);

    // Drops every reference a kind keeps to a component leaving the list, or moves it to
    // the component that takes its place.
    virtual void ReplaceReferences(const C_Component* old, C_Component* replacement);
    // Every removal or rename of a component must call this, so lookups by name rebuild their index.
    void ForgetComponentNames() { m_nameIndex.clear(); }

    // The position in this list is the component index that the public methods take, so removing
    // an entry shifts the indices behind it.
    std::vector<C_Component*> m_components;
    std::string m_name;
    Mv::LinearScale m_scaleX;
    Mv::LinearScale m_scaleY;
    Mv::LinearScale m_scaleZ;
    AttributeMap m_attributes;
    unsigned m_sizeX;
    unsigned m_sizeY;
    // Depth in planes: an image frame built on three plane pointers gets 3 here.
    unsigned m_sizeZ;
    // Null means no mask. HasMask tests this pointer and not the list, so it must not outlive the
    // mask's entry there.
    C_Component* m_mask = nullptr;

private:
    // First index of each name, built on the first lookup: adding n components costs n lookups, not n squared.
    const std::unordered_map<std::string, std::size_t>& NameIndex() const;
    void IndexAppendedComponent();

    // Mutable because const lookups fill it, so even a const call may write here. Empty means it
    // has to be built before the next lookup.
    mutable std::unordered_map<std::string, std::size_t> m_nameIndex;
};

// A new component with planes for the frame, on planeMemory when it is not empty.
C_Component* CreateComponent(const I_Frame* frame, E_DataType type, const std::string& name,
                             const std::vector<void*>& planeMemory = {});

} // namespace BufferApi
