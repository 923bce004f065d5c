#pragma once

namespace BufferApi {
class I_Buffer;
}

namespace RTE {
class I_AttributesSink;
}

namespace SetApi::Private {

// What the host adds to every image of a hypersampled recording that a sampler hands out: the
// samplers call the first two forms when the image's PPR step is known and the last two when it
// is not, the buffer form first and then the frame form once per frame in frame order.
class HypersamplingAttributes
{
public:
    virtual ~HypersamplingAttributes() = default;

    virtual void addBufferAttributes(BufferApi::I_Buffer& buffer, unsigned int pprStep) = 0;
    virtual void addFrameAttributes(RTE::I_AttributesSink& frameSink, unsigned int pprStep,
                                    unsigned int frameIndex) = 0;
    virtual void addBufferAttributes(BufferApi::I_Buffer& buffer) = 0;
    virtual void addFrameAttributes(RTE::I_AttributesSink& frameSink, unsigned int frameIndex) = 0;
};

} // namespace SetApi::Private
