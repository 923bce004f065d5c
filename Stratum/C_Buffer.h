/*
 * Declares the concrete buffer behind the I_Buffer interface: an ordered list of owned frames plus
 * a map of named attributes. Frames enter by being added, cloned, created through the factory or
 * moved from another buffer, and they are addressed by their position in the list. Positions are
 * not stable, because removing or moving a frame shifts those behind it.
 */
#pragma once

#include "Stratum/I_Buffer.h"

#include <vector>

namespace BufferApi {

class C_Frame;

class C_Buffer : public virtual I_Buffer
{
public:
    C_Buffer() = default;
    // Copying is forbidden because two buffers would then delete the same frames; CopyFrom makes
    // real clones instead.
    C_Buffer(const C_Buffer&) = delete;
    C_Buffer& operator=(const C_Buffer&) = delete;
    ~C_Buffer() override;

    void AddAttribute(I_AttributeBase* attribute) override;
    void AddFrame(I_Frame* frame) override;
    void Clear() override;
    void CopyAttributes(const AttributeMap& attributes) override;
    void CopyFrom(const I_Buffer* source) override;
    I_AttributePlane* CreateAttributePlane(const std::string& name, unsigned sizeX, unsigned sizeY,
                                           E_DataType type) override;
    I_AttributeVolume* CreateAttributeVolume(const std::string& name, unsigned sizeX, unsigned sizeY, unsigned sizeZ,
                                             unsigned frameCount, E_DataType type) override;
    I_Frame* AddFrameCopy(const I_Frame* frame, bool withData) override;
    I_FrameImage* CreateImageFrame(unsigned sizeX, unsigned sizeY, unsigned sizeZ, E_DataType type) override;
    I_FrameImage* CreateImageFrameFromPlane(const I_PlaneBase* plane) override;
    bool CreateImageFrames(unsigned sizeX, unsigned sizeY, E_DataType type, unsigned count) override;
    I_FrameProfile* CreateProfileFrame(unsigned sizeX, unsigned sizeY, E_DataType type) override;
    I_FrameRGB32* CreateRGBFrame(unsigned sizeX, unsigned sizeY, unsigned sizeZ) override;
    I_FrameVector2C* CreateVectorFrame2C(unsigned sizeX, unsigned sizeY, unsigned sizeZ, unsigned choices,
                                         E_DataType type, unsigned gridX, unsigned gridY, unsigned gridZ) override;
    I_FrameVector3C* CreateVectorFrame3C(unsigned sizeX, unsigned sizeY, unsigned sizeZ, unsigned choices,
                                         E_DataType type, unsigned gridX, unsigned gridY, unsigned gridZ) override;
    void RemoveAttribute(const std::string& name) override;
    void RemoveAllAttributes() override;
    void RemoveFrame(unsigned index) override;
    void RemoveAllFrames() override;
    int GetFrameIndex(const I_Frame* frame) const override;
    // Refers to the live map, so it reflects later changes and must not be used after the buffer
    // is gone.
    const AttributeMap& GetAttributes() const override { return m_attributes; }
    I_AttributeBase* GetAttribute(const std::string& name) const override;
    // Null past the end. The frame still belongs to the buffer and must not be deleted by the
    // caller.
    I_Frame* GetFrame(unsigned index) const override;
    unsigned GetNumberOfFrames() const override { return unsigned(m_frames.size()); }
    void MoveFrom(I_Buffer* source) override;
    void ExchangeFrames(unsigned first, unsigned second, bool replace) override;
    void MoveFrameFrom(I_Buffer* source, unsigned sourceIndex, unsigned destinationIndex) override;
    void ReplaceFrame(unsigned index, I_Frame* frame) override;
    I_AttributeBase* CreateAttribute(const std::string& name, E_AttributeType type) override;
    bool IsVectorFrame(unsigned index) const override;

private:
    // Appends a frame that the factory made; null stays null, a foreign kind is deleted.
    template <class Result>
    Result* AppendCreated(I_Frame* frame);

    AttributeMap m_attributes;
    // Owned and never null. A frame may occupy only one slot in one buffer, since every slot's
    // frame gets deleted. Holding C_Frame rather than I_Frame is why frames of other classes are
    // turned away.
    std::vector<C_Frame*> m_frames;
};

} // namespace BufferApi
