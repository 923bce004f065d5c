/*
 * Gathers the attributes and scales of a buffer and its frames into one bundle, then answers
 * questions about it. Lookups go either by scope, through one getter per level, or across levels
 * with the global set first. For text substitution the bundle is flattened into a table of
 * prefixed keys, from which references in a text are filled. The order in which that table is
 * written decides which of two equal keys wins.
 */
#include "Tessera/GlobalAndFrameAttributes.h"

#include "Tessera/AttributeNames.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/DeviceDataAttributes.h"

#include "Keel/AttributeNames.h"
#include "Keel/OperatingSystem/FileNameOps.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"

#include <QRegularExpression>

namespace DataObjects {

namespace {

// An absent or empty name gives an empty result, so callers can pass names through unchecked.
std::optional<Attribute> lookUp(const AttributesContainer& set, const std::string& name)
{
    if (name.empty() || !set.contains(name))
        return std::nullopt;
    return set.attribute(name);
}

// Tags and device signals have keys of their own.
bool isTagOrDeviceData(const std::string& name)
{
    // The markers count anywhere in the name, not just at its start, and in this exact case.
    return name.find("CustomImageTag") != std::string::npos || name.find("DevData") != std::string::npos;
}

void addAttributeTexts(std::map<QString, QString>& table, const AttributesContainer& set)
{
    // Assignment overwrites an equal key, so a set added later wins over one added earlier.
    for (const Attribute& attribute : set.toStdVector()) {
        if (!isTagOrDeviceData(attribute.name))
            table[AttrPrefix + QString::fromStdString(attribute.name)] = attribute.value.value<QString>();
    }
}

// Ellipse parameters are marked by this value of the cell orientation attribute.
constexpr int ellipseOrientation = 10;

} // namespace

GlobalAndFrameAttributes::GlobalAndFrameAttributes() = default;
GlobalAndFrameAttributes::GlobalAndFrameAttributes(const GlobalAndFrameAttributes& other) = default;

// Being noexcept lets a std::vector of bundles move its elements when it grows instead of copying
// them.
GlobalAndFrameAttributes::GlobalAndFrameAttributes(GlobalAndFrameAttributes&& other) noexcept
    : global(std::move(other.global))
    , frames(std::move(other.frames))
    , scalesX(std::move(other.scalesX))
    , scalesY(std::move(other.scalesY))
    , scalesZ(std::move(other.scalesZ))
    , scalesI(std::move(other.scalesI))
{
    // The source ends with no frames and no scales, so its lists still agree in length; its global
    // set stays as the move left it.
    other.frames.clear();
    other.scalesX.clear();
    other.scalesY.clear();
    other.scalesZ.clear();
    other.scalesI.clear();
}

GlobalAndFrameAttributes& GlobalAndFrameAttributes::operator=(const GlobalAndFrameAttributes& other) = default;

GlobalAndFrameAttributes& GlobalAndFrameAttributes::operator=(GlobalAndFrameAttributes&& other) noexcept
{
    // Without this test, assigning a bundle to itself would reach the clear calls below and empty
    // its own lists.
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

bool GlobalAndFrameAttributes::contains(const std::string& name, AttributeScope scope) const
{
    return contains(QString::fromStdString(name), scope);
}

bool GlobalAndFrameAttributes::contains(const QString& name, AttributeScope scope) const
{
    // Each scope asks the matching getter, so this answer and the getter's result can't disagree.
    // None and values outside the enumeration end in the default branch.
    switch (scope) {
    case AttributeScope::Global:
        return getGlobalAttribute(name).has_value();
    case AttributeScope::Frame:
        // The name counts as present when at least one frame has it; a bundle without frames gives
        // false.
        for (const std::optional<Attribute>& found : getFrameAttributes(name)) {
            if (found)
                return true;
        }
        return false;
    case AttributeScope::DeviceData:
        return getDeviceData(name).has_value();
    case AttributeScope::CustomImageTag:
        return getCustomImageTag(name).has_value();
    default:
        return false;
    }
}

std::optional<Attribute> GlobalAndFrameAttributes::getGlobalAttribute(const QString& name) const
{
    return lookUp(global, name.toStdString());
}

// A frame without the name still adds an empty entry, which keeps entry i paired with frames[i].
std::vector<std::optional<Attribute>> GlobalAndFrameAttributes::getFrameAttributes(const QString& name) const
{
    const std::string key = name.toStdString();
    std::vector<std::optional<Attribute>> found;
    found.reserve(frames.size());
    for (const AttributesContainer& frame : frames)
        found.push_back(lookUp(frame, key));
    return found;
}

std::optional<CustomImageTag> GlobalAndFrameAttributes::getCustomImageTag(const QString& name) const
{
    for (const CustomImageTag& tag : getCustomImageTags(global)) {
        if (tag.name == name)
            return tag;
    }
    return std::nullopt;
}

std::optional<RTE::DeviceDataT<double>> GlobalAndFrameAttributes::getDeviceData(const QString& name) const
{
    // Splitting yields at least one part even for an empty name, so constFirst is valid here. For
    // "Temp - T1" the search is for "Temp"; the alias plays no part in it.
    const QString signalName = name.split(QStringLiteral(" - ")).constFirst();
    for (const RTE::DeviceDataT<double>& signal : GetAllDevData(global)) {
        if (signal.getName() == signalName)
            return signal;
    }
    return std::nullopt;
}

GlobalAndFrameAttributes GetBufferAttributes(const BufferApi::I_Buffer& buffer)
{
    // The views only read here; they need a mutable target by construction.
    auto& target = const_cast<BufferApi::I_Buffer&>(buffer);
    GlobalAndFrameAttributes bundle;
    bundle.global = AttributesContainer(BufferAttributes(target));
    // Every pass adds one element to each of the five lists, so one index addresses a frame's
    // attributes and its scales.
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

// The global set goes in first and the frames follow in order. With "Gain" as 1 globally, 2 in
// frame 0 and 3 in frame 1, the table holds 3, whereas getAttributeValue returns 1.
std::map<QString, QString> GetKeyValuePairsFromAttributes(const GlobalAndFrameAttributes& attributes,
                                                          bool withCustomImageTags, bool withDeviceData)
{
    std::map<QString, QString> table;
    addAttributeTexts(table, attributes.global);
    for (const AttributesContainer& frame : attributes.frames)
        addAttributeTexts(table, frame);
    if (withCustomImageTags) {
        // Tags are taken from the whole bundle here, while getCustomImageTag searches the global
        // set alone.
        for (const CustomImageTag& tag : getCustomImageTags(attributes))
            table[TagPrefix + tag.name] = tag.value;
    }
    if (withDeviceData) {
        // The key uses the alias, unlike getDeviceData, which matches the signal's name. Six
        // significant digits are kept, so an average of 1234567 becomes "1.23457e+06".
        for (const RTE::DeviceDataT<double>& signal : GetAllDevData(attributes.global))
            table[DevicePrefix + signal.getAlias()] = QString::number(signal.getAverage(), 'g', 6);
    }
    return table;
}

QString resolveAttributes(const QString& text, const GlobalAndFrameAttributes& attributes, bool asFileName)
{
    // Both optional groups are requested, because a text may refer to any of the three prefixes.
    const std::map<QString, QString> table = GetKeyValuePairsFromAttributes(attributes, true, true);
    QString result = text;
    for (const QString& prefix : {AttrPrefix, DevicePrefix, TagPrefix}) {
        // Empty look-aheads, so that overlapping references are all found; a reference ends on its line.
        const QRegularExpression reference(
            QStringLiteral("(?=(<(%1.*?)>))").arg(QRegularExpression::escape(prefix)),
            QRegularExpression::CaseInsensitiveOption);
        // Matches come from the original text while replacements go into result, so an inserted
        // value is not itself searched for new references. In "<attr:Gain>" the first capture is
        // the whole reference and the second is the table key "attr:Gain". The pattern ignores
        // case but the table lookup does not, so "<ATTR:Gain>" is matched and becomes "_".
        for (QRegularExpressionMatchIterator it = reference.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const auto entry = table.find(match.captured(2));
            QString value = QStringLiteral("_");
            if (entry != table.end())
                value = asFileName ? RTE::FileNameOps::MakeValidFileName(entry->second, '_', true) : entry->second;
            // This replaces every equal reference at once; when the same reference matches again
            // later, nothing is left to replace.
            result.replace(match.captured(1), value);
        }
    }
    return result;
}

// Names are compared as stored, without a scope, so raw tag and device attribute names can be
// found too.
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

// An empty result can mean a missing name or an empty value; containsAttribute tells them apart.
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

// The result is empty when the attribute is missing; a text that is present goes to the ISO 8601
// parser unchanged.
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
    // The presence test comes first, so the value is not read from a set that lacks the attribute.
    return attributes.contains(name) && attributes.attributeValue(name).value<int>() == ellipseOrientation;
}

} // namespace DataObjects
