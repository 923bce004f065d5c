/*
 * Declares the operations on attribute maps that hold raw owning pointers; entries should be
 * changed through these functions, because erasing or overwriting one directly would leak the old
 * object.
 */
#pragma once

#include "Stratum/DataType.h"
#include "Stratum/I_Attribute.h"

namespace BufferApi::Private {

// The attribute maps of buffers and frames own their values.
void PutAttribute(AttributeMap& attributes, const std::string& key, I_AttributeBase* attribute);
void RemoveAttribute(AttributeMap& attributes, const std::string& name);
void ClearAttributes(AttributeMap& attributes);
void CopyAttributes(AttributeMap& target, const AttributeMap& source);
I_AttributeBase* CreateAttribute(AttributeMap& attributes, const std::string& name, E_AttributeType type);
I_AttributePlane* CreateAttributePlane(AttributeMap& attributes, const std::string& name, unsigned sizeX,
                                       unsigned sizeY, E_DataType type);
I_AttributeVolume* CreateAttributeVolume(AttributeMap& attributes, const std::string& name, unsigned sizeX,
                                         unsigned sizeY, unsigned sizeZ, unsigned frameCount, E_DataType type);
// Gives nullptr for an unknown name; a pointer returned stays owned by the map.
I_AttributeBase* FindAttribute(const AttributeMap& attributes, const std::string& name);

} // namespace BufferApi::Private
