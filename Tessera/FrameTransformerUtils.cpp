/*
 * Reads and writes the frame attributes that record what was done to a frame: a bit set of steps,
 * a rotation code, the colour format, the real size and the used area. A guard attribute keeps the
 * steps from being recorded twice: it is tested first and marked after the last step. The used
 * area is read leniently, with a missing or unreadable one taken as 0, 0, 1, 1, and SetAOIused
 * stores that default by removing the attribute. The integer accessors are stricter and bypass
 * both the default and the suppression test.
 */
#include "Tessera/FrameTransformerUtils.h"

#include "Tessera/Attributes.h"

#include "Keel/AttributeNames.h"
#include "Keel/ColorFormat.h"
#include "Keel/Exception.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace DataObjects {

namespace {

// 2^-10: an area never shrinks below this in width or height.
constexpr double SmallestExtent = 0.0009765625;

// The mask for bit 2, the one that setFrameProcessingBit sets when given 2.
constexpr unsigned long long AoiSuppressedBit = 4;

template <class T>
std::vector<double> asDoubles(const std::vector<T>& list)
{
    return std::vector<double>(list.begin(), list.end());
}

// The stored values as they are, or nothing when "AOIused" is missing or unreadable.
std::vector<double> storedAoi(const Attributes& attributes)
{
    if (!attributes.contains(Attr::cameraUsedAoi))
        return {};
    const AttributeValue value = attributes.attributeValue(Attr::cameraUsedAoi);
    // A list longer than four comes back whole; callers use the first four values.
    if (value.Count() >= 4) {
        switch (value.GetType()) {
        case AttributeValue::UInt16List:
            return asDoubles(value.value<std::vector<unsigned short>>());
        case AttributeValue::Int32List:
            return asDoubles(value.value<std::vector<int>>());
        case AttributeValue::FloatList:
            return asDoubles(value.value<std::vector<float>>());
        case AttributeValue::DoubleList:
            return value.value<std::vector<double>>();
        default:
            return {};
        }
    }
    std::vector<double> list;
    if (value.GetType() == AttributeValue::String) {
        const QStringList parts = value.value<QString>().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (parts.size() >= 4) {
            for (qsizetype i = 0; i < 4; ++i)
                list.push_back(parts[i].toDouble());
        }
    }
    return list;
}

// Each value truncated toward zero; nothing when one has no int value.
template <class T>
std::optional<std::vector<int>> asInts(const std::vector<T>& list)
{
    std::vector<int> values;
    for (const T element : list) {
        const double number = double(element);
        // The bounds lie one beyond the int range because the cast drops the fraction:
        // 2147483647.5 still gives 2147483647. The negated test also turns away NaN, which fails
        // every comparison.
        if (!(number > double(std::numeric_limits<int>::min()) - 1.0 && number < double(std::numeric_limits<int>::max()) + 1.0))
            return std::nullopt;
        values.push_back(static_cast<int>(number));
    }
    return values;
}

// Whether the value survives a round trip through a 32-bit int; tested in range first,
// since converting a value outside it has no defined result.
bool isWholeInt(double value)
{
    return value >= double(std::numeric_limits<int>::min()) && value <= double(std::numeric_limits<int>::max()) &&
           value == double(static_cast<int>(value));
}

} // namespace

// Bits already recorded are kept; only a missing attribute starts at 0.
void initFrameProcessing(Attributes& attributes)
{
    if (!attributes.contains(Attr::frameProcessing))
        attributes.setAttributeValue(Attr::frameProcessing, QStringLiteral("0"));
}

void setFrameProcessingBit(Attributes& attributes, unsigned int bit)
{
    if (!attributes.contains(Attr::frameProcessing))
        RTE_THROW(RTE::LogicError, QStringLiteral("Attribute FrameProcessing does not exist"));
    // Shifting a 32-bit value by 32 or more has no defined result.
    if (bit > 31)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Cannot set bit #%1 for attribute FrameProcessing").arg(bit));
    // The set is stored as decimal text: bit 3 turns 0 into 8, and bit 0 then makes it 9.
    const unsigned int bits = attributes.attributeValue(Attr::frameProcessing).value<unsigned int>() | (1u << bit);
    attributes.setAttributeValue(Attr::frameProcessing, QString::number(bits));
}

// Rotation is recorded once: repeating the same code changes nothing, but a different code after a
// nonzero one throws, even when the new code is 0.
void setFrameRotation(Attributes& attributes, int code)
{
    if (!attributes.contains(Attr::frameRotation))
        attributes.setAttributeValue(Attr::frameRotation, QStringLiteral("0"));
    const int recorded = attributes.attributeValue(Attr::frameRotation).value<int>();
    if (recorded == code)
        return;
    if (recorded != 0)
        RTE_THROW(RTE::LogicError, QStringLiteral("Attribute FrameRotation is already updated"));
    attributes.setAttributeValue(Attr::frameRotation, QString::number(code));
}

// The map goes from the present format's number to the new one. A format without an entry throws
// and leaves the attribute as it was.
void adjustRGBFrame(Attributes& attributes, std::map<int, int> formatMap)
{
    if (!attributes.contains(Attr::rgbFrame))
        RTE_THROW(RTE::LogicError, QStringLiteral("Frame attribute RGBFrame does not exist"));
    const RTE::ColorFormat format = RTE::toColorFormat(attributes.attributeValue(Attr::rgbFrame).value<int>());
    const auto mapped = formatMap.find(static_cast<int>(format));
    if (mapped == formatMap.end())
        RTE_THROW(RTE::LogicError, QStringLiteral("Cannot adjust frame attribute RGBFrame"));
    attributes.setAttributeValue(Attr::rgbFrame, QString::number(mapped->second));
}

void swapRealFrameSize(Attributes& attributes)
{
    if (!attributes.contains(Attr::realFrameSize))
        RTE_THROW(RTE::LogicError, QStringLiteral("Attribute RealFrameSize does not exist"));
    const std::vector<int> size = attributes.attributeValue(Attr::realFrameSize).value<std::vector<int>>();
    if (size.size() != 2)
        RTE_THROW(RTE::LogicError, QStringLiteral("Found invalid frame attribute RealFrameSize"));
    // A stored 640, 480 becomes 480, 640.
    attributes.setAttributeValue(Attr::realFrameSize, std::vector<int>{size[1], size[0]});
}

// A missing guard counts as already transformed, so FrameTransformerChain::update then leaves the
// attributes alone instead of reaching the throw in markAttributesTransformed.
bool attributesAlreadyTransformed(const Attributes& attributes)
{
    return !attributes.contains(Attr::acqAttributesTransformed) ||
           attributes.attributeValue(Attr::acqAttributesTransformed).value<int>() != 0;
}

void markAttributesTransformed(Attributes& attributes)
{
    if (!attributes.contains(Attr::acqAttributesTransformed))
        RTE_THROW(RTE::LogicError, QStringLiteral("Attribute Acq.AttributesTransformed is not set"));
    if (attributes.attributeValue(Attr::acqAttributesTransformed).value<int>() != 0)
        RTE_THROW(RTE::LogicError, QStringLiteral("Attribute Acq.AttributesTransformed is not zero"));
    attributes.setAttributeValue(Attr::acqAttributesTransformed, QStringLiteral("1"));
}

// Unlike storedAoi, this wants exactly four values and reads no text. Fractions are cut, so 0.5,
// 0, 10.9, 8 gives 0, 0, 10, 8.
std::optional<std::vector<int>> getIntegerAoiUsed(const Attributes& attributes)
{
    if (!attributes.contains(Attr::cameraUsedAoi))
        return std::nullopt;
    // Read element by element from a list of any number kind: SetAOIused stores a
    // fractional area as doubles. A single value is a list of one.
    const AttributeValue value = attributes.attributeValue(Attr::cameraUsedAoi);
    std::optional<std::vector<int>> values;
    switch (value.GetType()) {
    case AttributeValue::UInt16List:
        values = asInts(value.value<std::vector<unsigned short>>());
        break;
    case AttributeValue::Int32List:
        values = value.value<std::vector<int>>();
        break;
    case AttributeValue::FloatList:
        values = asInts(value.value<std::vector<float>>());
        break;
    case AttributeValue::DoubleList:
        values = asInts(value.value<std::vector<double>>());
        break;
    default:
        break;
    }
    if (!values || values->size() != 4)
        return std::nullopt;
    return values;
}

// Writes the list as it is: even 0, 0, 1, 1 is stored, and suppression is not asked about.
void setIntegerAoiUsed(Attributes& attributes, const std::vector<int>& value)
{
    RTE_EXPECTS(value.size() == 4);
    attributes.setAttributeValue(Attr::cameraUsedAoi, value);
}

// Either sign is enough: the bit in the processing set, or a correction mode that reads as the
// text 1. A set of 5 holds bits 0 and 2 and suppresses; 8 does not.
bool isAoiUsedSuppressed(const Attributes& attributes)
{
    // Read wide: "FrameProcessing" holds an unsigned 32-bit bit set, whose top bit no int holds.
    if (attributes.contains(Attr::frameProcessing) &&
        (attributes.attributeValue(Attr::frameProcessing).value<long long>() & AoiSuppressedBit) != 0)
        return true;
    return attributes.contains(Attr::correctionMode) &&
           attributes.attributeValue(Attr::correctionMode).value<QString>() == QLatin1String("1");
}

std::vector<double> GetAOIusedList(const Attributes& attributes)
{
    std::vector<double> list = storedAoi(attributes);
    if (list.size() < 4)
        return {0.0, 0.0, 1.0, 1.0};
    // A zero or negative extent is raised to the smallest one, so the width and height stay above
    // zero for callers that divide by them.
    list[2] = std::max(list[2], SmallestExtent);
    list[3] = std::max(list[3], SmallestExtent);
    return list;
}

AoiInfo GetAOIused(const Attributes& attributes)
{
    const std::vector<double> list = GetAOIusedList(attributes);
    return AoiInfo{Math::Point2T<double>(list[0], list[1]), std::max(list[2], SmallestExtent),
                   std::max(list[3], SmallestExtent)};
}

void GetAOIused(const Attributes& attributes, Math::Point2T<double>& position, double& width, double& height)
{
    const AoiInfo info = GetAOIused(attributes);
    position = info.position;
    width = info.width;
    height = info.height;
}

void SetAOIused(Attributes& attributes, const AoiInfo& info)
{
    // Asked before anything changes, so a value that cannot be read leaves "AOIused" as it was.
    const bool suppressed = isAoiUsedSuppressed(attributes);
    // Removing first makes both early returns below leave no attribute, which GetAOIusedList reads
    // back as 0, 0, 1, 1.
    attributes.remove(Attr::cameraUsedAoi);
    if (suppressed)
        return;
    const std::array<double, 4> values = {info.position.x, info.position.y, info.width, info.height};
    if (values == std::array<double, 4>{0.0, 0.0, 1.0, 1.0})
        return;
    // Whole values go in as ints, so 0, 0, 640, 480 becomes an int list; a single fraction, as in
    // 0, 0, 1.5, 2, makes all four doubles.
    if (std::all_of(values.begin(), values.end(), isWholeInt)) {
        std::vector<int> whole;
        for (const double value : values)
            whole.push_back(static_cast<int>(value));
        attributes.setAttributeValue(Attr::cameraUsedAoi, whole);
    } else {
        attributes.setAttributeValue(Attr::cameraUsedAoi, std::vector<double>(values.begin(), values.end()));
    }
}

template <class T>
void SetAOIused(Attributes& attributes, const std::vector<T>& values)
{
    // Too short a list clears the area rather than failing, and values after the fourth are
    // ignored.
    if (values.size() < 4) {
        attributes.remove(Attr::cameraUsedAoi);
        return;
    }
    SetAOIused(attributes, AoiInfo{Math::Point2T<double>(double(values[0]), double(values[1])),
                                   std::max(double(values[2]), SmallestExtent),
                                   std::max(double(values[3]), SmallestExtent)});
}

// The template body is visible only here, so each element type that callers use needs a line.
template void SetAOIused<int>(Attributes&, const std::vector<int>&);
template void SetAOIused<float>(Attributes&, const std::vector<float>&);
template void SetAOIused<double>(Attributes&, const std::vector<double>&);

// Only the extent is scaled; the position stays. Without a stored area the start is 1 x 1, so
// factors of 0.5 store 0, 0, 0.5, 0.5, unless suppression removes the attribute.
void ScaleAOIusedByFactor(Attributes& attributes, double xFactor, double yFactor)
{
    AoiInfo info = GetAOIused(attributes);
    info.width *= xFactor;
    info.height *= yFactor;
    SetAOIused(attributes, info);
}

// Tests presence alone: a stored value that cannot be read still counts, while a default area set
// through SetAOIused does not.
bool hasAOIused(const Attributes& attributes)
{
    return attributes.contains(Attr::cameraUsedAoi);
}

} // namespace DataObjects
