#pragma once

namespace DataObjects {

class ImageBufferVariant;

// Where decoded image buffers are written, by a stream-set writer.
class ImageBufferWriter
{
public:
    virtual ~ImageBufferWriter() = default;
    virtual void write(const ImageBufferVariant& buffer) = 0;
};

} // namespace DataObjects
