/*
 * Reads and writes the timing attributes of images and vector data. Acquisition times can be
 * stored in three forms, and unsortedAcqTimes picks the first usable one; GetMultiAcqTimes sorts
 * that list, and GetDtFromAttributesInMicroSeconds builds on the sorted result. GetAcqTime has its
 * own, shorter search and feeds GetAbsoluteTime, which GetAllAbsoluteTimes collects over the
 * planes of a buffer. The setters write only the newest form, which the readers try first. No
 * state is kept between calls apart from one constant marker.
 */
#include "Tessera/AcquisitionTimes.h"

#include "Tessera/AttributeNames.h"
#include "Tessera/Attributes.h"
#include "Tessera/GetTimeValueFromAttributes.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/VectorBuffer.h"

#include "Keel/AttributeNames.h"
#include "Keel/LengthUnits.h"
#include "Keel/StringHelpers.h"
#include "Stratum/CNumberText.h"
#include "Trellis/Unicode.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <locale>
#include <set>
#include <sstream>

namespace DataObjects {

namespace {

const std::string& acqTime()
{
    return Attr::acqTime;
}

// The value that stands for "no series time". SetAcqTimeInvalid writes noAcqTimeSeriesValue and
// HasAcqTimeSeries compares with this marker, so both must keep using the same constant.
const AttributeValue& invalidSeriesMarker()
{
    static const AttributeValue marker{noAcqTimeSeriesValue};
    return marker;
}

// The pieces between the colons of an "AcqTime" text; an empty piece after a final colon
// (and so an empty text) gives nothing.
std::vector<double> colonSeparatedTimes(const std::string& text)
{
    // "10:20:" gives 10 and 20. Only one empty piece at the end is dropped; an empty piece between
    // two colons still goes to ReadNumber.
    std::vector<std::string> pieces = RTE::String::Split(text, ":");
    if (!pieces.empty() && pieces.back().empty())
        pieces.pop_back();
    std::vector<double> times;
    for (const std::string& piece : pieces)
        times.push_back(BufferApi::Private::ReadNumber(QByteArray::fromStdString(piece)));
    return times;
}

template <class T>
std::vector<double> widened(const AttributeValue& value)
{
    const std::vector<T> list = value.value<std::vector<T>>();
    return std::vector<double>(list.begin(), list.end());
}

// The order of the blocks is the order of preference. A value of an unexpected type falls through
// to the next attribute, but an empty list of doubles under acqTime() is returned as it is and
// hides the older attributes. The caller then sees no times at all.
std::vector<double> unsortedAcqTimes(const Attributes& attributes)
{
    if (attributes.contains(acqTime())) {
        const AttributeValue value = attributes.attributeValue(acqTime());
        if (value.IsList<double>())
            return value.value<std::vector<double>>();
        if (value.IsScalar())
            return {value.value<double>()};
    }
    if (attributes.contains(acqTimeListName)) {
        const AttributeValue value = attributes.attributeValue(acqTimeListName);
        if (value.IsList<float>())
            return widened<float>(value);
        if (value.IsList<double>())
            return widened<double>(value);
    }
    const std::string& oldest = Attr::acqTimeDeprecated;
    if (attributes.contains(oldest))
        return colonSeparatedTimes(attributes.attributeValue(oldest).value<std::string>());
    return {};
}

// Covers each attribute that unsortedAcqTimes reads, so it must be extended together with that
// function. HasAcqTime is narrower and leaves out acqTimeListName.
bool hasAnyAcqTime(const Attributes& attributes)
{
    return attributes.contains(Attr::acqTimeDeprecated) || attributes.contains(acqTime())
        || attributes.contains(acqTimeListName);
}

} // namespace

double GetAcqTimeSeries(const Attributes& attributes)
{
    return GetTimeValue(attributes, Attr::acqTimeSeries);
}

// Takes the first stored entry, not the earliest: for the list 30, 10 the result is 30, while
// GetMultiAcqTimes starts with 10. Unlike there, an empty list falls back to the deprecated
// attribute, and acqTimeListName is not consulted.
double GetAcqTime(const Attributes& attributes)
{
    if (attributes.contains(acqTime())) {
        const AttributeValue value = attributes.attribute(acqTime()).value;
        if (value.IsList<double>()) {
            const std::vector<double> times = value.value<std::vector<double>>();
            if (!times.empty())
                return times.front();
        } else if (value.IsScalar()) {
            return value.value<double>();
        }
    }
    return GetTimeValue(attributes, Attr::acqTimeDeprecated);
}

double GetAbsoluteTime(const Attributes& attributes)
{
    const double acquisition = GetAcqTime(attributes);
    return acquisition + GetTimeValue(attributes, Attr::acqTimeSeries);
}

double getAbsoluteTime_picoSec(const Attributes& attributes)
{
    return GetAbsoluteTime(attributes) * 1000000.0;
}

double getAbsoluteTime_sec(const Attributes& attributes)
{
    return GetAbsoluteTime(attributes) / 1000000.0;
}

std::vector<double> GetMultiAcqTimes(const Attributes& attributes)
{
    std::vector<double> times = unsortedAcqTimes(attributes);
    // std::unique drops only neighbouring repeats, so the sort has to come first: 30, 10, 30
    // becomes 10, 30, 30 and then 10, 30.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

// Checks just the two attributes that GetAcqTime reads. A set with nothing but acqTimeListName
// gives false here, although GetMultiAcqTimes can read its times.
bool HasAcqTime(const Attributes& attributes)
{
    return attributes.contains(Attr::acqTimeDeprecated) || attributes.contains(acqTime());
}

bool HasAcqTimeSeries(const Attributes& attributes)
{
    const std::string& series = Attr::acqTimeSeries;
    return attributes.contains(series) && attributes.attributeValue(series) != invalidSeriesMarker();
}

bool HasAbsoluteTime(const Attributes& attributes)
{
    return HasAcqTime(attributes) && HasAcqTimeSeries(attributes);
}

// Stored as a list with one entry, the form both readers check first, so a deprecated attribute
// left in the set no longer decides the result.
void SetAcqTime(Attributes& attributes, double time)
{
    attributes.setAttributeValue(acqTime(), std::vector<double>{time});
}

void SetMultiAcqTimes(Attributes& attributes, std::vector<double> times)
{
    attributes.setAttributeValue(acqTime(), times);
}

void setAcqTimes(Attributes& attributes, std::vector<double> times)
{
    if (!times.empty())
        SetMultiAcqTimes(attributes, std::move(times));
}

void SetAcqTimeSeries(Attributes& attributes, double time)
{
    std::ostringstream text;
    // The classic locale guarantees a decimal point and no digit grouping whatever the global
    // locale: 1234.5 becomes 1234.500 before the unit. The micro sign is the single Latin-1 byte
    // B5, so the text is not UTF-8.
    text.imbue(std::locale::classic());
    text.setf(std::ios::fixed, std::ios::floatfield);
    text.precision(3);
    text << time << " \xb5s";
    attributes.setAttributeValue(Attr::acqTimeSeries, text.str());
}

void SetAcqTimeNull(Attributes& attributes)
{
    SetAcqTime(attributes, 0.0);
    SetAcqTimeSeries(attributes, 0.0);
}

void SetAcqTimeInvalid(Attributes& attributes)
{
    SetAcqTime(attributes, 0.0);
    attributes.setAttributeValue(Attr::acqTimeSeries, noAcqTimeSeriesValue);
}

void RemoveAcqTime(Attributes& attributes)
{
    attributes.remove(Attr::acqTimeDeprecated);
    attributes.remove(acqTime());
    attributes.remove(Attr::acqTimeSeries);
}

// Differs from getTimestamp by the case of one letter and by the fallback, which is used when the
// attribute is absent.
RTE::TimeStamp getTimeStamp(const Attributes& attributes, const RTE::TimeStamp& fallback)
{
    return getTimestamp(attributes).value_or(fallback);
}

std::optional<RTE::TimeStamp> getTimestamp(const Attributes& attributes)
{
    const std::string& name = Attr::timestamp;
    if (!attributes.contains(name))
        return std::nullopt;
    return RTE::TimeStamp::FromISO8601String(attributes.attributeValue(name).value<QString>());
}

void setTimeStamp(Attributes& attributes, const RTE::TimeStamp& stamp)
{
    attributes.setAttribute(Attribute{Attr::timestamp, AttributeValue(stamp.ToISO8601String(RTE::TimeStamp::UTC))});
}

// A Timestamp that is present but empty still wins and gives an empty result; the other attribute
// is tried only when Timestamp is missing. "12:30:05" becomes "12-30-05".
QString getTimingIdentifier(const Attributes& attributes)
{
    QString text;
    if (attributes.contains(Attr::timestamp))
        text = attributes.attributeValue(Attr::timestamp).value<QString>();
    else if (attributes.contains(Attr::time))
        text = attributes.attributeValue(Attr::time).value<QString>();
    return text.replace(QLatin1Char(':'), QLatin1Char('-'));
}

double GetFrameDt(const Attributes& attributes)
{
    return GetTimeValue(attributes, Attr::frameDt);
}

bool HasFrameDt(const Attributes& attributes)
{
    return attributes.contains(Attr::frameDt);
}

void SetFrameDt(Attributes& attributes, double interval)
{
    // The general format switches to an exponent for very small values, so 0.00001 is stored as
    // 1e-05 followed by the unit.
    attributes.setAttributeValue(Attr::frameDt,
                                 QString::number(interval, 'g', 16) + QLatin1Char(' ') + Mv::Unicode::micro
                                     + QLatin1Char('s'));
}

bool isDifferential(const Attributes& attributes)
{
    const std::string& name = Attr::correlationMode;
    return attributes.contains(name) && attributes.attributeValue(name).value<int>() == 2;
}

std::optional<double> getValidFrameDtIfDifferentialMode(const Attributes& attributes)
{
    if (!isDifferential(attributes))
        return std::nullopt;
    // Whatever goes wrong while reading the interval becomes an empty result. The mode is checked
    // before the try, so an exception from that conversion still reaches the caller.
    try {
        const double interval = GetFrameDt(attributes);
        if (std::isnan(interval) || interval == 0.0)
            return std::nullopt;
        return interval;
    } catch (...) {
        return std::nullopt;
    }
}

bool isDifferential(const VectorField& field)
{
    return isDifferential(field.GetAttributes());
}

bool isDifferential(const VectorVolume& volume)
{
    return isDifferential(volume.GetAttributes());
}

std::optional<double> getValidFrameDtIfDifferentialMode(const VectorVolume& volume)
{
    return getValidFrameDtIfDifferentialMode(volume.GetAttributes());
}

bool HasFrameDt(const VectorField& field)
{
    // An existing attribute settles the answer: if it reads as NaN the result is false and the
    // scales are not tried.
    if (HasFrameDt(field.GetAttributes()))
        return !std::isnan(GetFrameDt(field.GetAttributes()));
    // Lets units match however they are bracketed: "[m/s]" and "(m/s)" both become "m/s".
    const auto bareUnit = [](QString unit) {
        for (const QChar c : {QLatin1Char(' '), QLatin1Char('['), QLatin1Char(']'), QLatin1Char('('), QLatin1Char(')')})
            unit.remove(c);
        return unit;
    };
    const QString valueUnit = bareUnit(field.GetScaleI().getUnit());
    const double valueFactor = field.GetScaleI().getFactor();
    const bool acceleration = valueUnit == QStringLiteral("m/s^2");
    // A factor of 0 is refused here because the interval below is divided by it.
    if ((valueUnit != QStringLiteral("m/s") && !acceleration) || valueFactor == 0.0)
        return false;
    const QString lengthUnit = bareUnit(field.GetScaleX().getUnit());
    const RTE::LengthUnits lengths;
    if (!lengths.CanScale(lengthUnit, RTE::LengthUnits::Meter))
        return false;
    const double x =
        std::abs(lengths.GetScale(lengthUnit, RTE::LengthUnits::Meter).getScaled(field.GetScaleX().getFactor()));
    const double f = acceleration ? std::sqrt(valueFactor) : valueFactor;
    // Only whether a number comes out matters; the interval itself is dropped. With 0.01 mm on the
    // x axis and 0.5 m/s, 0.00001 / 0.5 * 1000000 gives 20 microseconds. A negative acceleration
    // factor has no real root, so it ends as NaN and gives false.
    return !std::isnan(x / f * 1000000.0);
}

int getInterrogationWindowSize(const VectorField& field)
{
    const Attributes& attributes = field.GetAttributes();
    const std::string& name = Attr::interrogationWindowSize;
    return attributes.contains(name) ? attributes.attributeValue(name).value<int>() : 0;
}

int getInterrogationWindowSize(const VectorBuffer& buffer, unsigned int frame)
{
    if (frame >= buffer.getFrameCount())
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("frameIndex"));
    const std::string& name = Attr::interrogationWindowSize;
    const Attributes& frameAttributes = buffer.getFrame(frame).GetAttributes();
    // A value on the frame wins even when it is 0; the global one is used only if the frame has no
    // such attribute.
    if (frameAttributes.contains(name))
        return frameAttributes.attributeValue(name).value<int>();
    const Attributes& global = buffer.GetGlobalAttributes();
    return global.contains(name) ? global.attributeValue(name).value<int>() : 0;
}

double GetDtFromAttributesInMicroSeconds(const Attributes& first, const Attributes& second)
{
    RTE_VERIFY(hasAnyAcqTime(first) && hasAnyAcqTime(second), QStringLiteral("Missing acq time attribute."));
    // An acquisition-time attribute that yields no time (an empty list) is as good as none.
    const std::vector<double> firstTimes = GetMultiAcqTimes(first);
    RTE_VERIFY(!firstTimes.empty(), QStringLiteral("Missing acq time attribute."));
    const double firstSeries = GetTimeValue(first, Attr::acqTimeSeries);
    const std::vector<double> secondTimes = GetMultiAcqTimes(second);
    RTE_VERIFY(!secondTimes.empty(), QStringLiteral("Missing acq time attribute."));
    const double secondSeries = GetTimeValue(second, Attr::acqTimeSeries);
    // The lists are sorted, so back is the latest time of the first set and front the earliest of
    // the second. With series 1000 and times 0, 100 against series 2000 and time 20 the result is
    // 1000 + (20 - 100) = 920. It is negative when the second set lies earlier.
    return (secondSeries - firstSeries) + (secondTimes.front() - firstTimes.back());
}

std::vector<double> GetAllAbsoluteTimes(const ImageBufferVariant& buffer)
{
    // The set does both the ordering and the removal of repeats, but only exactly equal doubles
    // merge.
    std::set<double> times;
    for (unsigned int i = 0; i < buffer.getFrameCount(); ++i) {
        const ImageVolumeVariant& frame = buffer.getFrame(i);
        for (unsigned int z = 0; z < frame.GetDepth(); ++z)
            times.insert(GetAbsoluteTime(frame.getPlane(z).GetAttributes()));
    }
    return {times.begin(), times.end()};
}

double GetImageDtInMicroSeconds(const ImageVariant& first, const ImageVariant& second)
{
    return GetDtFromAttributesInMicroSeconds(first.GetAttributes(), second.GetAttributes());
}

} // namespace DataObjects
