/*
 * Abstract interface through which frames and global attributes are stored, made, moved and looked
 * up. Frames are addressed by position and attributes by name. The Create calls build an object
 * inside the buffer, while the Add calls take over one that already exists.
 */
#pragma once

#include "Stratum/DataType.h"
#include "Stratum/I_Attribute.h"

#include <string>

namespace BufferApi {

// Only declared here: passing an I_FrameImage* as an I_Frame* needs the header of the derived
// class, since the conversion needs its full definition.
class I_Frame;
class I_FrameImage;
class I_FrameProfile;
class I_FrameRGB32;
class I_FrameVector2C;
class I_FrameVector3C;
class I_PlaneBase;

// An ordered list of owned frames and a map of owned global attributes. What is added
// becomes the buffer's, removing deletes, and handed-out pointers are views.
class I_Buffer
{
public:
    virtual ~I_Buffer() = default;

    virtual void AddAttribute(I_AttributeBase* attribute) = 0;
    virtual void AddFrame(I_Frame* frame) = 0;
    virtual void Clear() = 0;
    virtual void CopyAttributes(const AttributeMap& attributes) = 0;
    virtual void CopyFrom(const I_Buffer* source) = 0;
    virtual I_AttributePlane* CreateAttributePlane(const std::string& name, unsigned sizeX, unsigned sizeY,
                                                   E_DataType type) = 0;
    // The values lie in one plane, see I_AttributeVolume: 4 x 3 x 2 for 5 frames gives width 4 and
    // height 3 * 2 * 5 = 30. Row y = 2 of z = 1 in frame 1 is (1 * 2 + 1) * 3 + 2 = 11.
    virtual I_AttributeVolume* CreateAttributeVolume(const std::string& name, unsigned sizeX, unsigned sizeY,
                                                     unsigned sizeZ, unsigned frameCount, E_DataType type) = 0;
    virtual I_Frame* AddFrameCopy(const I_Frame* frame, bool withData) = 0;
    virtual I_FrameImage* CreateImageFrame(unsigned sizeX, unsigned sizeY, unsigned sizeZ, E_DataType type) = 0;
    virtual I_FrameImage* CreateImageFrameFromPlane(const I_PlaneBase* plane) = 0;
    virtual bool CreateImageFrames(unsigned sizeX, unsigned sizeY, E_DataType type, unsigned count) = 0;
    virtual I_FrameProfile* CreateProfileFrame(unsigned sizeX, unsigned sizeY, E_DataType type) = 0;
    virtual I_FrameRGB32* CreateRGBFrame(unsigned sizeX, unsigned sizeY, unsigned sizeZ) = 0;
    // Unlike the free function of this name, this one takes the element type and the grid, and the
    // buffer owns the result.
    virtual I_FrameVector2C* CreateVectorFrame2C(unsigned sizeX, unsigned sizeY, unsigned sizeZ, unsigned choices,
                                                 E_DataType type, unsigned gridX, unsigned gridY,
                                                 unsigned gridZ) = 0;
    virtual I_FrameVector3C* CreateVectorFrame3C(unsigned sizeX, unsigned sizeY, unsigned sizeZ, unsigned choices,
                                                 E_DataType type, unsigned gridX, unsigned gridY,
                                                 unsigned gridZ) = 0;
    virtual void RemoveAttribute(const std::string& name) = 0;
    virtual void RemoveAllAttributes() = 0;
    // Positions are list positions, so delete several frames from the highest index down to keep
    // the remaining indices right.
    virtual void RemoveFrame(unsigned index) = 0;
    virtual void RemoveAllFrames() = 0;
    // Signed, while the index parameters are unsigned: a negative result passed on unchecked
    // becomes a huge index, -1 turning into 4294967295.
    virtual int GetFrameIndex(const I_Frame* frame) const = 0;
    virtual const AttributeMap& GetAttributes() const = 0;
    virtual I_AttributeBase* GetAttribute(const std::string& name) const = 0;
    virtual I_Frame* GetFrame(unsigned index) const = 0;
    virtual unsigned GetNumberOfFrames() const = 0;
    virtual void MoveFrom(I_Buffer* source) = 0;
    virtual void ExchangeFrames(unsigned first, unsigned second, bool replace) = 0;
    virtual void MoveFrameFrom(I_Buffer* source, unsigned sourceIndex, unsigned destinationIndex) = 0;
    virtual void ReplaceFrame(unsigned index, I_Frame* frame) = 0;
    virtual I_AttributeBase* CreateAttribute(const std::string& name, E_AttributeType type) = 0;
    virtual bool IsVectorFrame(unsigned index) const = 0;
};

// A new, empty buffer; the caller owns it.
I_Buffer* CreateBuffer();

} // namespace BufferApi
