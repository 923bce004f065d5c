/*
 * Stands in front of a real buffer and passes each call of the interface on to it, adding one to a
 * counter on the way. Every override goes through Count, which does the counting and hands out the
 * wrapped buffer. What comes back belongs to that buffer and is not wrapped, so calls made on a
 * returned frame, plane or attribute don't add to the count. A test wraps a buffer, lets a reader
 * work on the wrapper and then asks for Calls.
 */
#pragma once

#include "Stratum/I_Buffer.h"

#include <cstdint>

// A buffer that hands every call on to another and counts the calls, so that tests can see
// how much of the buffer a reader looks at.
class CountingBuffer : public BufferApi::I_Buffer
{
public:
    // Keeps a reference and copies nothing, so the wrapped buffer must outlive this object.
    // Changes made through the wrapper are changes to that buffer.
    explicit CountingBuffer(BufferApi::I_Buffer& buffer) : m_buffer(buffer) {}

    // The total since construction. Asking for it doesn't count as a call, and there is no reset,
    // so a new measurement needs a new wrapper.
    std::uint64_t Calls() const { return m_calls; }

    // The pointer goes on unchanged, so its ownership is settled by the wrapped buffer, as if the
    // caller had used that buffer directly.
    void AddAttribute(BufferApi::I_AttributeBase* attribute) override { Count().AddAttribute(attribute); }
    void AddFrame(BufferApi::I_Frame* frame) override { Count().AddFrame(frame); }
    void Clear() override { Count().Clear(); }
    void CopyAttributes(const BufferApi::AttributeMap& attributes) override { Count().CopyAttributes(attributes); }
    // Calls that the wrapped buffer makes on the source are not counted here, even though they may
    // be many; the copy counts as one.
    void CopyFrom(const BufferApi::I_Buffer* source) override { Count().CopyFrom(source); }
    BufferApi::I_AttributePlane* CreateAttributePlane(const std::string& name, unsigned sizeX, unsigned sizeY,
                                                      BufferApi::E_DataType type) override
    {
        return Count().CreateAttributePlane(name, sizeX, sizeY, type);
    }
    BufferApi::I_AttributeVolume* CreateAttributeVolume(const std::string& name, unsigned sizeX, unsigned sizeY,
                                                        unsigned sizeZ, unsigned frameCount,
                                                        BufferApi::E_DataType type) override
    {
        return Count().CreateAttributeVolume(name, sizeX, sizeY, sizeZ, frameCount, type);
    }
    BufferApi::I_Frame* AddFrameCopy(const BufferApi::I_Frame* frame, bool withData) override
    {
        return Count().AddFrameCopy(frame, withData);
    }
    // The new frame is made in the wrapped buffer, and the pointer leads straight to it.
    BufferApi::I_FrameImage* CreateImageFrame(unsigned sizeX, unsigned sizeY, unsigned sizeZ,
                                              BufferApi::E_DataType type) override
    {
        return Count().CreateImageFrame(sizeX, sizeY, sizeZ, type);
    }
    BufferApi::I_FrameImage* CreateImageFrameFromPlane(const BufferApi::I_PlaneBase* plane) override
    {
        return Count().CreateImageFrameFromPlane(plane);
    }
    // One call whatever the number of frames asked for, so the count measures calls and not the
    // size of the work behind them.
    bool CreateImageFrames(unsigned sizeX, unsigned sizeY, BufferApi::E_DataType type, unsigned count) override
    {
        return Count().CreateImageFrames(sizeX, sizeY, type, count);
    }
    BufferApi::I_FrameProfile* CreateProfileFrame(unsigned sizeX, unsigned sizeY, BufferApi::E_DataType type) override
    {
        return Count().CreateProfileFrame(sizeX, sizeY, type);
    }
    BufferApi::I_FrameRGB32* CreateRGBFrame(unsigned sizeX, unsigned sizeY, unsigned sizeZ) override
    {
        return Count().CreateRGBFrame(sizeX, sizeY, sizeZ);
    }
    BufferApi::I_FrameVector2C* CreateVectorFrame2C(unsigned sizeX, unsigned sizeY, unsigned sizeZ, unsigned choices,
                                                    BufferApi::E_DataType type, unsigned gridX, unsigned gridY,
                                                    unsigned gridZ) override
    {
        return Count().CreateVectorFrame2C(sizeX, sizeY, sizeZ, choices, type, gridX, gridY, gridZ);
    }
    BufferApi::I_FrameVector3C* CreateVectorFrame3C(unsigned sizeX, unsigned sizeY, unsigned sizeZ, unsigned choices,
                                                    BufferApi::E_DataType type, unsigned gridX, unsigned gridY,
                                                    unsigned gridZ) override
    {
        return Count().CreateVectorFrame3C(sizeX, sizeY, sizeZ, choices, type, gridX, gridY, gridZ);
    }
    void RemoveAttribute(const std::string& name) override { Count().RemoveAttribute(name); }
    void RemoveAllAttributes() override { Count().RemoveAllAttributes(); }
    void RemoveFrame(unsigned index) override { Count().RemoveFrame(index); }
    void RemoveAllFrames() override { Count().RemoveAllFrames(); }
    // Frames from GetFrame are the wrapped buffer's own objects, so a pointer obtained through the
    // wrapper can be looked up here again.
    int GetFrameIndex(const BufferApi::I_Frame* frame) const override { return Count().GetFrameIndex(frame); }
    // Fetching the map counts once; walking through its entries afterwards is not seen.
    const BufferApi::AttributeMap& GetAttributes() const override { return Count().GetAttributes(); }
    // Each lookup by name counts, so a reader that asks for a name per frame shows up in
    // proportion to the frames.
    BufferApi::I_AttributeBase* GetAttribute(const std::string& name) const override
    {
        return Count().GetAttribute(name);
    }
    BufferApi::I_Frame* GetFrame(unsigned index) const override { return Count().GetFrame(index); }
    // A loop that asks for this in its condition adds a call per round: about 10000 for 10000
    // frames, besides those for the frames themselves.
    unsigned GetNumberOfFrames() const override { return Count().GetNumberOfFrames(); }
    void MoveFrom(BufferApi::I_Buffer* source) override { Count().MoveFrom(source); }
    void ExchangeFrames(unsigned first, unsigned second, bool replace) override
    {
        Count().ExchangeFrames(first, second, replace);
    }
    void MoveFrameFrom(BufferApi::I_Buffer* source, unsigned sourceIndex, unsigned destinationIndex) override
    {
        Count().MoveFrameFrom(source, sourceIndex, destinationIndex);
    }
    void ReplaceFrame(unsigned index, BufferApi::I_Frame* frame) override { Count().ReplaceFrame(index, frame); }
    BufferApi::I_AttributeBase* CreateAttribute(const std::string& name, BufferApi::E_AttributeType type) override
    {
        return Count().CreateAttribute(name, type);
    }
    bool IsVectorFrame(unsigned index) const override { return Count().IsVectorFrame(index); }

private:
    // Const, so that the const overrides can use it too. It can still return a changeable buffer,
    // because constness of this object does not reach through a reference member.
    BufferApi::I_Buffer& Count() const
    {
        // The step comes before the forwarded call, so a call that throws is counted as well.
        ++m_calls;
        return m_buffer;
    }

    BufferApi::I_Buffer& m_buffer;
    // Mutable because const calls count too. It is a plain integer without a lock, so one wrapper
    // should be used by one thread at a time.
    mutable std::uint64_t m_calls = 0;
};
