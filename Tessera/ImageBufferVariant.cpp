/*
 * Implements the parts of an image buffer that do not depend on the pixel type, using only the
 * virtual frame and attribute accessors. Attributes are gathered into a bundle or written back
 * from one, and frame sizes are compared within a buffer or between two.
 */
#include "Tessera/ImageBufferVariant.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/ImageVolumeVariant.h"

#include "Keel/Exception.h"
#include "Trellis/LinearScale.h"

namespace DataObjects {

namespace {

bool SameSize(const Math::Size3T<unsigned int>& a, const Math::Size3T<unsigned int>& b)
{
    return a.width == b.width && a.height == b.height && a.depth == b.depth;
}

} // namespace

ImageBufferVariant::~ImageBufferVariant() = default;

QString ImageBufferVariant::getTypeIdentifier() const
{
    return QStringLiteral("ImageBufferVariant");
}

GlobalAndFrameAttributes ImageBufferVariant::getAllAttributes() const
{
    GlobalAndFrameAttributes bundle;
    // A detached copy: later changes to the buffer do not show in the bundle.
    bundle.global = AttributesContainer(GetGlobalAttributes());
    const unsigned int count = getFrameCount();
    bundle.frames.reserve(count);
    bundle.scalesX.reserve(count);
    bundle.scalesY.reserve(count);
    bundle.scalesZ.reserve(count);
    bundle.scalesI.reserve(count);
    // All five lists grow by one entry per pass, so index i means frame i in each of them.
    for (unsigned int i = 0; i < count; ++i) {
        const ImageVolumeVariant& frame = getFrame(i);
        bundle.frames.emplace_back(frame.GetAttributes());
        bundle.scalesX.push_back(frame.GetScaleX());
        bundle.scalesY.push_back(frame.GetScaleY());
        bundle.scalesZ.push_back(frame.GetScaleZ());
        bundle.scalesI.push_back(frame.GetScaleI());
    }
    return bundle;
}

void ImageBufferVariant::setAllAttributes(const GlobalAndFrameAttributes& attributes)
{
    // Compared first, so that a refused bundle leaves the global attributes as they were.
    RTE_VERIFY(attributes.frames.size() == getFrameCount(),
               QStringLiteral("Mismatch between frame count and frame attributes count"));
    SetGlobalAttributes(attributes.global);
    for (unsigned int i = 0; i < getFrameCount(); ++i)
        getFrame(i).SetAttributes(attributes.frames[i]);
}

bool ImageBufferVariant::AllVolumesHaveSameSize() const
{
    // Checked first because frame 0 is the reference below. With a single frame the loop does not
    // run and the result is true.
    const unsigned int count = getFrameCount();
    RTE_VERIFY(count != 0, QStringLiteral("Image volume list is empty"));
    const Math::Size3T<unsigned int> first = getFrame(0).GetSize();
    for (unsigned int i = 1; i < count; ++i)
        if (!SameSize(getFrame(i).GetSize(), first))
            return false;
    return true;
}

// Two buffers without frames match here, while AllVolumesHaveSameSize refuses such a buffer.
// Comparing the counts first keeps index i valid in both.
bool ImageBufferVariant::HasMatchingFrameSizes(const ImageBufferVariant& other) const
{
    const unsigned int count = getFrameCount();
    if (other.getFrameCount() != count)
        return false;
    for (unsigned int i = 0; i < count; ++i)
        if (!SameSize(other.getFrame(i).GetSize(), getFrame(i).GetSize()))
            return false;
    return true;
}

} // namespace DataObjects
