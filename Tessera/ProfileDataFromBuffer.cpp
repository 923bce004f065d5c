/*
 * Decides whether a buffer holds one-row profiles and turns each of its frames into a ProfileData
 * in a ProfileDataList. A Stratum buffer and an ImageBufferVariant take the same path: each
 * collects its frame heights and passes them with the global attributes to one shared test. The
 * conversions run that test first and rely on its answer when they read row 0 of each frame. They
 * differ in the refusal, an exception for the first and an empty optional for the second, and in
 * how they look up titles and the display mode.
 */
#include "Tessera/ProfileDataFromBuffer.h"

#include "Tessera/BufferAttributes.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageExtraction.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/ImageVolumeVariant.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"

#include <cstdint>
#include <string>

namespace DataObjects {

namespace {

const std::string plainTitle = "Title";

QString ProfileId(unsigned int frame)
{
    return QStringLiteral("Frame %1").arg(frame);
}

bool HasText(const Attributes& attributes, const std::string& name, const QString& text)
{
    return attributes.contains(name) && attributes.attributeValue(name).toString() == text;
}

// The text of "_Title", else of "Title", from a frame where either is a text attribute.
QString FrameTitle(BufferApi::I_Frame& frame)
{
    BufferApi::C_FrameAttributes attributes(&frame);
    for (const std::string* name : {&static_cast<const std::string&>(Attr::title), &plainTitle})
        if (attributes.GetType(*name) == BufferApi::BufAttr_String)
            return attributes.GetString(*name);
    return QString();
}

std::vector<double> PixelRow(const BufferApi::I_FrameImage& frame)
{
    const BufferApi::I_PlaneBase* plane = frame.GetImagePlane(0);
    RTE_VERIFY(plane, QStringLiteral("Invalid plane-index 0"));
    // The narrower of plane and frame width bounds the loop, so GetValue stays inside both: a
    // plane 1024 wide in a frame of 1000 gives 1000 values.
    std::vector<double> values(plane->GetWidth() < frame.GetSizeX() ? plane->GetWidth() : frame.GetSizeX());
    for (unsigned int x = 0; x < values.size(); ++x)
        values[x] = plane->GetValue(x, 0);
    return values;
}

// Element 0 of the integer list the writer stores; 0 for anything else.
std::int32_t StoredMode(const Attributes& attributes)
{
    const AttributeValue value = attributes.attributeValue(Attr::preferredDisplayMode);
    // front() needs an element, so the count is tested along with the type before the list is
    // read.
    if (!value.IsList<int>() || value.Count() == 0)
        return 0;
    return value.value<std::vector<int>>().front();
}

} // namespace

// The tests run in a fixed order and the first that decides returns. Heights {1, 2} fail even when
// the set type is a plot, while {1, 1} with a plot passes whatever the header version says.
bool IsProfileDataBuffer(const std::vector<unsigned int>& frameHeights, const Attributes& globalAttributes)
{
    if (frameHeights.empty())
        return false;
    for (unsigned int height : frameHeights)
        if (height != 1)
            return false;
    // Another set type decides nothing and falls through to the tests below.
    if (globalAttributes.contains(Attr::loadSetType)) {
        const QString setType = globalAttributes.attributeValue(Attr::loadSetType).toString();
        if (setType == QStringLiteral("SET_TYPE_ID_RECORDING"))
            return false;
        if (setType == QStringLiteral("SET_TYPE_ID_PLOT"))
            return true;
    }
    // This must stay ahead of the version test: a buffer with plot mode "0" and a header version
    // counts as profiles only because it returns here.
    if (HasText(globalAttributes, Attr::viewPlotMode, QStringLiteral("0")))
        return true;
    if (globalAttributes.contains(Attr::headerMinimalVersion) &&
        !globalAttributes.attributeValue(Attr::headerMinimalVersion).toString().isEmpty())
        return false;
    return true;
}

bool IsProfileDataBuffer(const BufferApi::I_Buffer& buffer)
{
    std::vector<unsigned int> heights;
    for (unsigned int i = 0; i < buffer.GetNumberOfFrames(); ++i) {
        // The cast gives null for a frame of another kind and for a null frame, and either one
        // rules the whole buffer out.
        const auto* frame = dynamic_cast<const BufferApi::I_FrameImage*>(buffer.GetFrame(i));
        if (!frame)
            return false;
        heights.push_back(frame->GetSizeY());
    }
    // The view only reads.
    return IsProfileDataBuffer(heights, BufferAttributes(const_cast<BufferApi::I_Buffer&>(buffer)));
}

bool IsProfileDataBuffer(const ImageBufferVariant& buffer)
{
    std::vector<unsigned int> heights;
    for (unsigned int i = 0; i < buffer.getFrameCount(); ++i)
        heights.push_back(buffer.getFrame(i).GetHeight());
    return IsProfileDataBuffer(heights, buffer.GetGlobalAttributes());
}

ProfileDataList ProfileDataFromBuffer(const BufferApi::I_Buffer& buffer)
{
    // The test has found an image frame at each index, which lets the reference cast in the loop
    // succeed instead of throwing std::bad_cast.
    if (!IsProfileDataBuffer(buffer))
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Buffer is no profile buffer."));
    // The accessors only read.
    auto& source = const_cast<BufferApi::I_Buffer&>(buffer);

    ProfileDataList list;
    std::int32_t mode = 0;
    // With no element read the result is 0, whatever the call left in mode.
    if (BufferApi::C_BufferAttributes(&source).GetArray(Attr::preferredDisplayMode, 1, BufferApi::DT_INT32, &mode) < 1)
        mode = 0;
    list.SetPreferredDisplaymode(ProfileDataList::PreferredDisplayMode(mode));
    list.setGlobalAttributes(AttributesContainer(BufferAttributes(source)));

    for (unsigned int i = 0; i < buffer.GetNumberOfFrames(); ++i) {
        auto& frame = dynamic_cast<BufferApi::I_FrameImage&>(*buffer.GetFrame(i));
        ProfileData profile(frame.GetScaleX(), PixelRow(frame), frame.GetScaleI());
        profile.SetId(ProfileId(i));
        profile.SetTitle(FrameTitle(frame));
        // Braces are needed: with parentheses this line would declare a function named attributes.
        AttributesContainer attributes{BufferAttributes(frame)};
        // The profile holds the title itself, so it is dropped here; a plain "Title" stays among
        // the attributes.
        attributes.remove(Attr::title);
        profile.setAttributes(attributes);
        list.append(std::move(profile));
    }
    return list;
}

std::optional<ProfileDataList> ProfileDataFromImageBuffer(const ImageBufferVariant& buffer)
{
    if (!IsProfileDataBuffer(buffer))
        return std::nullopt;

    ProfileDataList list;
    list.SetPreferredDisplaymode(ProfileDataList::PreferredDisplayMode(StoredMode(buffer.GetGlobalAttributes())));
    list.setGlobalAttributes(AttributesContainer(buffer.GetGlobalAttributes()));

    for (unsigned int i = 0; i < buffer.getFrameCount(); ++i) {
        const ImageVolumeVariant& volume = buffer.getFrame(i);
        ProfileData profile(volume.GetScaleX(), getImageDataLine(volume.getPlane(0).GetImageData(), 0),
                            volume.GetScaleI());
        profile.SetId(ProfileId(i));
        const Attributes& frameAttributes = volume.GetAttributes();
        // Presence decides here, not the type as in FrameTitle: a "_Title" that exists wins over
        // "Title" even when its text is empty.
        if (frameAttributes.contains(Attr::title))
            profile.SetTitle(frameAttributes.attributeValue(Attr::title).toString());
        else if (frameAttributes.contains(plainTitle))
            profile.SetTitle(frameAttributes.attributeValue(plainTitle).toString());
        AttributesContainer attributes(frameAttributes);
        attributes.remove(Attr::title);
        profile.setAttributes(attributes);
        list.append(std::move(profile));
    }
    return list;
}

} // namespace DataObjects
