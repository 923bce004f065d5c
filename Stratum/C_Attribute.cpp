/*
 * Implements the attributes that own planes, the copying of attributes, and the creators that
 * build each kind from a parameter object. The creators of values and planes look at the dynamic
 * type of the parameter: a matching one supplies the value or the plane size, another leaves the
 * attribute with its name and defaults. Planes given to SetPlane pass through AdoptPlane, which
 * decides whether the attribute takes ownership, so a creator deletes a plane that was turned
 * down.
 */
#include "Stratum/C_Attribute.h"

#include "Stratum/C_Plane.h"

namespace BufferApi {

namespace {

// Only planes of this library are kept; a foreign plane stays with the caller.
I_PlaneBase* AdoptPlane(std::unique_ptr<I_PlaneBase>& slot, I_PlaneBase* plane)
{
    // Setting the plane already held must not reach the reset, which would delete it and leave the
    // caller a dangling pointer.
    if (plane && plane == slot.get())
        return plane;
    slot.reset();
    // The old plane is gone by now, so a null or foreign plane leaves the slot empty. The null
    // result tells the caller that nothing was taken over.
    if (!dynamic_cast<C_PlaneBase*>(plane))
        return nullptr;
    slot.reset(plane);
    return plane;
}

I_PlaneBase* ClonePlane(const std::unique_ptr<I_PlaneBase>& plane)
{
    return plane ? plane->Clone(true) : nullptr;
}

template <class T>
I_AttributeBase* CreateValue(const C_AttributeBaseParam& param)
{
    auto* attribute = new C_Attribute<T>(param.GetName());
    // The value type must match exactly: an int parameter given to CreateDouble is not converted
    // and leaves the value at 0.0.
    if (const auto* valued = dynamic_cast<const C_AttributeParam<T>*>(&param))
        attribute->Set(valued->value);
    return attribute;
}

} // namespace

// Compares the keys and the attributes' own names. Types and values take no part, so a 5 and a 7
// under the same name count as equal.
bool AreAttributeMapsEqual(const AttributeMap& first, const AttributeMap& second)
{
    if (first.size() != second.size())
        return false;
    for (const auto& [name, attribute] : first) {
        const auto it = second.find(name);
        if (it == second.end())
            return false;
        // SetName can rename an attribute while its key stays, so the name is compared besides the
        // key.
        if (attribute->GetName() != it->second->GetName())
            return false;
    }
    return true;
}

template class C_Attribute<double>;
template class C_Attribute<float>;
template class C_Attribute<int>;
template class C_Attribute<QString>;
template class C_Attribute<unsigned int>;
template class C_Attribute<unsigned short>;

I_AttributeBase* C_AttributePlane::Clone() const
{
    auto* copy = new C_AttributePlane(GetName());
    copy->m_plane.reset(ClonePlane(m_plane));
    return copy;
}

void* C_AttributePlane::GetRawData()
{
    return m_plane ? m_plane->GetData() : nullptr;
}

I_PlaneBase* C_AttributePlane::SetPlane(I_PlaneBase* plane)
{
    return AdoptPlane(m_plane, plane);
}

I_AttributeBase* C_AttributeScale::Clone() const
{
    auto* copy = new C_AttributeScale(GetName());
    copy->m_scale = m_scale;
    return copy;
}

I_AttributeBase* C_AttributeVolume::Clone() const
{
    auto* copy = new C_AttributeVolume(GetName(), m_sizeZ, m_frameCount);
    copy->m_plane.reset(ClonePlane(m_plane));
    copy->m_scaleX = m_scaleX;
    copy->m_scaleY = m_scaleY;
    copy->m_scaleZ = m_scaleZ;
    copy->m_scaleI = m_scaleI;
    return copy;
}

void* C_AttributeVolume::GetRawData()
{
    return m_plane ? m_plane->GetData() : nullptr;
}

I_PlaneBase* C_AttributeVolume::SetPlane(I_PlaneBase* plane)
{
    return AdoptPlane(m_plane, plane);
}

namespace AttributeCreators {

I_AttributeBase* CreateDouble(const C_AttributeBaseParam& param)
{
    return CreateValue<double>(param);
}

I_AttributeBase* CreateFloat(const C_AttributeBaseParam& param)
{
    return CreateValue<float>(param);
}

I_AttributeBase* CreateInt(const C_AttributeBaseParam& param)
{
    return CreateValue<int>(param);
}

I_AttributeBase* CreateString(const C_AttributeBaseParam& param)
{
    return CreateValue<QString>(param);
}

I_AttributeBase* CreateUInt(const C_AttributeBaseParam& param)
{
    return CreateValue<unsigned int>(param);
}

I_AttributeBase* CreateWord(const C_AttributeBaseParam& param)
{
    return CreateValue<unsigned short>(param);
}

I_AttributeBase* CreatePlane(const C_AttributeBaseParam& param)
{
    auto* attribute = new C_AttributePlane(param.GetName());
    if (const auto* planeParam = dynamic_cast<const C_AttributePlaneParam*>(&param)) {
        const C_PlaneBaseParam size(planeParam->sizeX, planeParam->sizeY);
        I_PlaneBase* plane = C_PlaneFactory::GetInstance()->CreatePlane(planeParam->dataType, size);
        // A refused plane is still owned here. A null one from the factory gives null as well, and
        // deleting null does nothing.
        if (!attribute->SetPlane(plane))
            delete plane;
    }
    return attribute;
}

I_AttributeBase* CreateScale(const C_AttributeBaseParam& param)
{
    return new C_AttributeScale(param.GetName());
}

I_AttributeBase* CreateVolume(const C_AttributeBaseParam& param)
{
    const auto* planeParam = dynamic_cast<const C_AttributePlaneParam*>(&param);
    if (!planeParam)
        return new C_AttributeVolume(param.GetName());
    auto* attribute = new C_AttributeVolume(param.GetName(), planeParam->sizeZ, planeParam->frameCount);
    // Slices and frames share one plane along its height: 100 rows, 10 slices and 3 frames need
    // 3000 rows. The 64-bit product shows an excess such as 65536 * 65536, which 32 bits would
    // wrap to 0.
    const std::uint64_t height = std::uint64_t(planeParam->sizeY) * planeParam->sizeZ * planeParam->frameCount;
    // A height beyond the plane range cannot be allocated: the volume then has no plane.
    if (height <= 0xFFFFFFFFu) {
        const C_PlaneBaseParam size(planeParam->sizeX, unsigned(height));
        I_PlaneBase* plane = C_PlaneFactory::GetInstance()->CreatePlane(planeParam->dataType, size);
        if (!attribute->SetPlane(plane))
            delete plane;
    }
    return attribute;
}

} // namespace AttributeCreators

} // namespace BufferApi
