#pragma once

#include "Tessera/Attribute.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/CustomImageTag.h"

#include "Keel/DeviceData.h"
#include "Keel/TimeStamp.h"
#include "Trellis/LinearScale.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace BufferApi {
class I_Buffer;
}

namespace DataObjects {

// The level at which an attribute lives.
enum class AttributeScope : std::int32_t {
    None = 0,
    Global = 1,
    Frame = 2,
    DeviceData = 3,
    CustomImageTag = 4
};

// The attributes of a data object made of frames: those of the whole object, those of
// each frame, and each frame's axis and intensity scales, all in frame order.
struct GlobalAndFrameAttributes
{
    AttributesContainer global;
    std::vector<AttributesContainer> frames;
    std::vector<Mv::LinearScale> scalesX;
    std::vector<Mv::LinearScale> scalesY;
    std::vector<Mv::LinearScale> scalesZ;
    std::vector<Mv::LinearScale> scalesI;

    GlobalAndFrameAttributes();
    GlobalAndFrameAttributes(const GlobalAndFrameAttributes& other);
    GlobalAndFrameAttributes(GlobalAndFrameAttributes&& other) noexcept;
    GlobalAndFrameAttributes& operator=(const GlobalAndFrameAttributes& other);
    GlobalAndFrameAttributes& operator=(GlobalAndFrameAttributes&& other) noexcept;
    ~GlobalAndFrameAttributes();

    // Whether the name lives at that level; never at None. 8-bit names are read as UTF-8.
    bool contains(const std::string& name, AttributeScope scope) const;
    bool contains(const QString& name, AttributeScope scope) const;

    // Names given as Qt text are looked up by their UTF-8 form, as buffer attribute names are stored.
    std::optional<Attribute> getGlobalAttribute(const QString& name) const;
    // One entry per frame, empty where that frame lacks the name.
    std::vector<std::optional<Attribute>> getFrameAttributes(const QString& name) const;
    // The first tag of the global set with exactly that name.
    std::optional<CustomImageTag> getCustomImageTag(const QString& name) const;
    // The first device signal of the global set named by the text before any " - ",
    // so that a display text "name - alias" finds its signal.
    std::optional<RTE::DeviceDataT<double>> getDeviceData(const QString& name) const;
};

// The buffer's readable global attributes, and per frame its attributes and scales.
GlobalAndFrameAttributes GetBufferAttributes(const BufferApi::I_Buffer& buffer);

// "attr:" + name for every attribute outside the tag and device groups (a frame's value
// beats the global one, a later frame an earlier one), then optionally "tag:" + tag name
// and "device:" + signal alias with the signal's average.
std::map<QString, QString> GetKeyValuePairsFromAttributes(const GlobalAndFrameAttributes& attributes,
                                                          bool withCustomImageTags, bool withDeviceData);
// Fills the references "<attr:Name>", "<device:Alias>" and "<tag:Name>" of a text with their
// values; an unknown reference becomes "_". With asFileName every value is made a valid file name.
QString resolveAttributes(const QString& text, const GlobalAndFrameAttributes& attributes, bool asFileName);

bool containsAttribute(const GlobalAndFrameAttributes& attributes, const std::string& name);
// The text of the global value, else of the first frame holding the name, else empty.
QString getAttributeValue(const GlobalAndFrameAttributes& attributes, const std::string& name);
QString getAttributeScopeAsString(AttributeScope scope);
std::optional<RTE::TimeStamp> getTimeStampFromAttributes(const AttributesContainer& attributes);
bool hasEllipseData(const Attributes& attributes);

} // namespace DataObjects
