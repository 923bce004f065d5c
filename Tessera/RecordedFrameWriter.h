#pragma once

namespace RTE {
class MemoryBlock;
}

namespace DataObjects {

// Where recorded frames are written, by a stream-set writer: one frame's encoded bytes,
// unchanged.
class RecordedFrameWriter
{
public:
    virtual ~RecordedFrameWriter() = default;
    virtual void write(const RTE::MemoryBlock& encodedFrame) = 0;
};

} // namespace DataObjects
