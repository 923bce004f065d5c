/*
 * Implements the ownership rules of the attribute maps, whose values are raw pointers that the map
 * has to delete. Whatever replaces or removes an entry deletes the old object, and pointers handed
 * out by creating or finding are borrowed: they die with their entry. New objects are made before
 * old ones are removed, so an exception while making them leaves the map as it was.
 */
#include "Stratum/AttributeStore.h"

#include "Keel/Exception.h"
#include "Stratum/C_Attribute.h"
#include "Stratum/C_AttributeFactory.h"

namespace BufferApi::Private {

// Takes over attribute and deletes the one it replaces, unless both are the same object, which
// would leave a dangling pointer in the map.
void PutAttribute(AttributeMap& attributes, const std::string& key, I_AttributeBase* attribute)
{
    auto it = attributes.find(key);
    if (it == attributes.end()) {
        attributes.emplace(key, attribute);
        return;
    }
    if (it->second != attribute)
        delete it->second;
    it->second = attribute;
}

void RemoveAttribute(AttributeMap& attributes, const std::string& name)
{
    const auto it = attributes.find(name);
    if (it == attributes.end())
        return;
    delete it->second;
    attributes.erase(it);
}

void ClearAttributes(AttributeMap& attributes)
{
    for (auto& entry : attributes)
        delete entry.second;
    attributes.clear();
}

// Merges: keys found only in target stay.
void CopyAttributes(AttributeMap& target, const AttributeMap& source)
{
    // Clones first: the source may be the target itself.
    std::vector<std::pair<std::string, I_AttributeBase*>> clones;
    clones.reserve(source.size());
    try {
        for (const auto& [key, attribute] : source)
            clones.emplace_back(key, attribute->Clone());
    } catch (...) {
        // Nothing has reached target yet, so the clones made so far have no other owner.
        for (auto& clone : clones)
            delete clone.second;
        throw;
    }
    for (auto& [key, clone] : clones)
        PutAttribute(target, key, clone);
}

// If the factory returns null, the old attribute is gone all the same and the name is left without
// an entry.
I_AttributeBase* CreateAttribute(AttributeMap& attributes, const std::string& name, E_AttributeType type)
{
    I_AttributeBase* attribute = C_AttributeFactory::GetInstance().CreateAttribute(type, C_AttributeBaseParam(name));
    RemoveAttribute(attributes, name);
    if (attribute)
        attributes.emplace(name, attribute);
    return attribute;
}

I_AttributePlane* CreateAttributePlane(AttributeMap& attributes, const std::string& name, unsigned sizeX,
                                       unsigned sizeY, E_DataType type)
{
    I_AttributeBase* attribute =
        C_AttributeFactory::GetInstance().CreateAttribute(AT_PLANE, C_AttributePlaneParam(name, sizeX, sizeY, type));
    RemoveAttribute(attributes, name);
    if (attribute)
        attributes.emplace(name, attribute);
    // Null if the factory's object isn't a plane, yet the map keeps and owns that object.
    return dynamic_cast<I_AttributePlane*>(attribute);
}

I_AttributeVolume* CreateAttributeVolume(AttributeMap& attributes, const std::string& name, unsigned sizeX,
                                         unsigned sizeY, unsigned sizeZ, unsigned frameCount, E_DataType type)
{
    I_AttributeBase* attribute = C_AttributeFactory::GetInstance().CreateAttribute(
        AT_VOLUME, C_AttributePlaneParam(name, sizeX, sizeY, type, sizeZ, frameCount));
    RemoveAttribute(attributes, name);
    if (attribute)
        attributes.emplace(name, attribute);
    return dynamic_cast<I_AttributeVolume*>(attribute);
}

I_AttributeBase* FindAttribute(const AttributeMap& attributes, const std::string& name)
{
    const auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : it->second;
}

} // namespace BufferApi::Private
