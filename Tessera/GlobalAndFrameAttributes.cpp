#include "Tessera/GlobalAndFrameAttributes.h"

#include "Tessera/BufferAttributes.h"

#include "Keel/AttributeNames.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"

namespace DataObjects {

namespace {

std::optional<Attribute> lookUp(const AttributesContainer& set, const std::string& name)
{
    if (name.empty() || !set.contains(name))
        return std::nullopt;
    return set.attribute(name);
}

// Ellipse parameters are marked by this value of the cell orientation attribute.
constexpr int ellipseOrientation = 10;

} // namespace

GlobalAndFrameAttributes::GlobalAndFrameAttributes() = default;
GlobalAndFrameAttributes::GlobalAndFrameAttributes(const GlobalAndFrameAttributes& other) = default;

GlobalAndFrameAttributes::GlobalAndFrameAttributes(GlobalAndFrameAttributes&& other) noexcept
    : global(std::move(other.global))
    , frames(std::move(other.frames))
    , scalesX(std::move(other.scalesX))
    , scalesY(std::move(other.scalesY))
    , scalesZ(std::move(other.scalesZ))
    , scalesI(std::move(other.scalesI))
{
    other.frames.clear();
    other.scalesX.clear();
    other.scalesY.clear();
    other.scalesZ.clear();
    other.scalesI.clear();
}

GlobalAndFrameAttributes& GlobalAndFrameAttributes::operator=(const GlobalAndFrameAttributes& other) = default;

GlobalAndFrameAttributes& GlobalAndFrameAttributes::operator=(GlobalAndFrameAttributes&& other) noexcept
{
    if (this != &other) {
        global = std::move(other.global);
        frames = std::move(other.frames);
        scalesX = std::move(other.scalesX);
        scalesY = std::move(other.scalesY);
        scalesZ = std::move(other.scalesZ);
        scalesI = std::move(other.scalesI);
        other.frames.clear();
        other.scalesX.clear();
        other.scalesY.clear();
        other.scalesZ.clear();
        other.scalesI.clear();
    }
    return *this;
}

GlobalAndFrameAttributes::~GlobalAndFrameAttributes() = default;

std::optional<Attribute> GlobalAndFrameAttributes::getGlobalAttribute(const QString& name) const
{
    return lookUp(global, name.toStdString());
}

std::vector<std::optional<Attribute>> GlobalAndFrameAttributes::getFrameAttributes(const QString& name) const
{
    const std::string key = name.toStdString();
    std::vector<std::optional<Attribute>> found;
    found.reserve(frames.size());
    for (const AttributesContainer& frame : frames)
        found.push_back(lookUp(frame, key));
    return found;
}

GlobalAndFrameAttributes GetBufferAttributes(const BufferApi::I_Buffer& buffer)
{
    // The views only read here; they need a mutable target by construction.
    auto& target = const_cast<BufferApi::I_Buffer&>(buffer);
    GlobalAndFrameAttributes bundle;
    bundle.global = AttributesContainer(BufferAttributes(target));
    for (unsigned i = 0; i < buffer.GetNumberOfFrames(); ++i) {
        BufferApi::I_Frame* frame = buffer.GetFrame(i);
        bundle.frames.emplace_back(BufferAttributes(*frame));
        bundle.scalesX.push_back(frame->GetScaleX());
        bundle.scalesY.push_back(frame->GetScaleY());
        bundle.scalesZ.push_back(frame->GetScaleZ());
        bundle.scalesI.push_back(frame->GetScaleI());
    }
    return bundle;
}

bool containsAttribute(const GlobalAndFrameAttributes& attributes, const std::string& name)
{
    if (attributes.global.contains(name))
        return true;
    for (const AttributesContainer& frame : attributes.frames) {
        if (frame.contains(name))
            return true;
    }
    return false;
}

QString getAttributeValue(const GlobalAndFrameAttributes& attributes, const std::string& name)
{
    if (attributes.global.contains(name))
        return attributes.global.attributeValue(name).value<QString>();
    for (const AttributesContainer& frame : attributes.frames) {
        if (frame.contains(name))
            return frame.attributeValue(name).value<QString>();
    }
    return QString();
}

QString getAttributeScopeAsString(AttributeScope scope)
{
    switch (scope) {
    case AttributeScope::Global:
        return QStringLiteral("Global");
    case AttributeScope::Frame:
        return QStringLiteral("Frame");
    case AttributeScope::DeviceData:
        return QStringLiteral("Device Data");
    case AttributeScope::CustomImageTag:
        return QStringLiteral("Custom Image Tag");
    default:
        return QStringLiteral("None");
    }
}

std::optional<RTE::TimeStamp> getTimeStampFromAttributes(const AttributesContainer& attributes)
{
    const std::string& name = Attr::timestamp;
    if (!attributes.contains(name))
        return std::nullopt;
    return RTE::TimeStamp::FromISO8601String(attributes.attributeValue(name).value<QString>());
}

bool hasEllipseData(const Attributes& attributes)
{
    const std::string& name = Attr::cellSizeOrientation;
    return attributes.contains(name) && attributes.attributeValue(name).value<int>() == ellipseOrientation;
}

} // namespace DataObjects
