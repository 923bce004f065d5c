/*
 * Reads the acquisition phase or, failing that, the series time as a number with its unit, either
 * from an attribute container or from the first frame of a buffer. Both overloads prefer the phase
 * and parse text through readNumber, but only the container overload turns a failure into NaN. The
 * cycle getters return plain integers, or nothing when the attribute is absent.
 */
#include "Tessera/AdcAttribute.h"

#include "Tessera/AttributesContainer.h"

#include "Keel/AngleUnits.h"
#include "Keel/AttributeNames.h"
#include "Keel/StringHelpers.h"
#include "Keel/TimeUnits.h"
#include "Stratum/I_Attribute.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace DataObjects {

namespace {

// A phase with this text counts as missing, so the container overload goes on to the series time.
const std::string unknownPhase = "unknown";

// The number at the start of the text, read with a point as the decimal separator whatever
// the locale; a text that starts with no number is refused as std::stod refuses it.
double readNumber(const std::string& text)
{
    const double value = RTE::toDouble(text);
    if (std::isnan(value))
        throw std::invalid_argument("invalid stod argument");
    return value;
}

std::optional<int> intOf(const AttributesContainer& attributes, const std::string& name)
{
    if (!attributes.contains(name))
        return std::nullopt;
    return attributes.attributeValue(name).value<int>();
}

} // namespace

AdcAttribute GetAdcAttribute(const AttributesContainer& attributes)
{
    AdcAttribute adc;
    try {
        const std::string& phase = Attr::acqPhase;
        const std::string& series = Attr::acqTimeSeries;
        if (attributes.contains(phase) && attributes.attributeValue(phase).value<std::string>() != unknownPhase) {
            // The unit is set before the text is parsed, so after a failure the result still
            // carries the unit of the attribute that was chosen, with NaN as its value.
            adc.unit = RTE::AngleUnits::Degree + QStringLiteral("CA");
            adc.value = readNumber(attributes.attributeValue(phase).value<std::string>());
        } else if (attributes.contains(series)) {
            adc.unit = RTE::TimeUnits::Microsecond;
            adc.value = readNumber(attributes.attributeValue(series).value<std::string>());
        }
    } catch (...) {
        adc.value = std::numeric_limits<double>::quiet_NaN();
    }
    return adc;
}

AdcAttribute GetAdcAttribute(std::shared_ptr<const BufferApi::I_Buffer> buffer)
{
    AdcAttribute adc;
    if (!buffer || buffer->GetNumberOfFrames() == 0)
        return adc;
    const BufferApi::I_Frame* frame = buffer->GetFrame(0);
    const BufferApi::I_AttributeBase* found = frame->GetAttribute(Attr::acqPhase);
    if (found) {
        adc.unit = RTE::AngleUnits::Degree;
    } else if ((found = frame->GetAttribute(Attr::acqTimeSeries))) {
        adc.unit = RTE::TimeUnits::Microsecond;
    } else {
        return adc;
    }
    // An attribute of another type than QString leaves the value at its default although the unit
    // is set. Text that starts with no number makes readNumber throw, and here the exception
    // reaches the caller.
    if (const auto* text = dynamic_cast<const BufferApi::I_Attribute<QString>*>(found))
        adc.value = readNumber(text->Get().toLatin1().toStdString());
    return adc;
}

std::optional<int> GetCycleAttribute(const AttributesContainer& attributes)
{
    return intOf(attributes, Attr::acqCycle);
}

std::optional<int> GetCycleLengthAttribute(const AttributesContainer& attributes)
{
    return intOf(attributes, Attr::acqCycleLength);
}

} // namespace DataObjects
