#pragma once

#include "Tessera/Attribute.h"
#include "Tessera/AttributesContainer.h"

#include "Keel/TimeStamp.h"
#include "Trellis/LinearScale.h"

#include <QString>

#include <cstdint>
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

    // Names given as Qt text are looked up by their UTF-8 form, as buffer attribute names are stored.
    std::optional<Attribute> getGlobalAttribute(const QString& name) const;
    // One entry per frame, empty where that frame lacks the name.
    std::vector<std::optional<Attribute>> getFrameAttributes(const QString& name) const;
};

// The buffer's readable global attributes, and per frame its attributes and scales.
GlobalAndFrameAttributes GetBufferAttributes(const BufferApi::I_Buffer& buffer);

bool containsAttribute(const GlobalAndFrameAttributes& attributes, const std::string& name);
// The text of the global value, else of the first frame holding the name, else empty.
QString getAttributeValue(const GlobalAndFrameAttributes& attributes, const std::string& name);
QString getAttributeScopeAsString(AttributeScope scope);
std::optional<RTE::TimeStamp> getTimeStampFromAttributes(const AttributesContainer& attributes);
bool hasEllipseData(const Attributes& attributes);

} // namespace DataObjects
