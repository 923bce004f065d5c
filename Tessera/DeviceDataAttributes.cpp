/*
 * Reads device signals out of the numbered attributes of a set and offers lookups on top of them.
 * The count bounds the loops, decodeDevData builds one signal from its attributes, and the lists
 * and searches work on the decoded signals. Nothing is cached, so each call decodes again and
 * reflects the current set. Removal goes the other way: it decodes the signals, drops some and
 * writes the rest into a new set. A separate flag for the raw view is stored by presence.
 */
#include "Tessera/DeviceDataAttributes.h"

#include "Tessera/Attributes.h"
#include "Tessera/AttributeNames.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/DataObjectAttributeSink.h"
#include "Tessera/DeviceData.h"
#include "Tessera/VectorBuffer.h"

#include "Keel/DeviceDataCollection.h"

#include "Stratum/ScaleForm.h"

#include <QStringList>

#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace DataObjects {

namespace {

std::string numbered(const std::string& key, int index)
{
    return key + std::to_string(index);
}

// Null also stands for an attribute that a buffer holds in a type a set cannot read.
std::optional<QString> textOf(const Attributes& attributes, const std::string& name)
{
    const AttributeValue value = attributes.attributeValue(name);
    if (value.IsNull())
        return std::nullopt;
    return value.value<QString>();
}

// "factor\noffset\nunit\ndescription"; anything else is the identity scale.
Mv::LinearScale scaleOf(const Attributes& attributes, const std::string& name)
{
    const std::optional<QString> text = textOf(attributes, name);
    if (!text)
        return Mv::LinearScale();
    // Empty parts are kept by split, so "0.5\n10\nmm\n" still has four parts and gives factor 0.5,
    // offset 10 and an empty description.
    const QStringList parts = text->split(QLatin1Char('\n'));
    if (parts.size() != 4)
        return Mv::LinearScale();
    Mv::LinearScale scale(parts[0].toDouble(), parts[1].toDouble(), parts[2], parts[3]);
    ScaleForm::RemoveUnitBrackets(scale);
    return scale;
}

// Converts element by element; float, unsigned short and 32-bit int values all fit a double
// exactly, so raw samples lose nothing.
template <class T>
std::vector<double> asDoubles(const AttributeValue& value)
{
    const std::vector<T> list = value.value<std::vector<T>>();
    return std::vector<double>(list.begin(), list.end());
}

// The stored element type has to be found first, because a list is read back in the type it is
// held in. An attribute of another type yields no samples, which makes the decoded signal empty.
std::vector<double> samplesOf(const Attributes& attributes, const std::string& name)
{
    const AttributeValue value = attributes.attributeValue(name);
    if (value.IsList<float>())
        return asDoubles<float>(value);
    if (value.IsList<double>())
        return asDoubles<double>(value);
    if (value.IsList<unsigned short>())
        return asDoubles<unsigned short>(value);
    if (value.IsList<int>())
        return asDoubles<int>(value);
    return {};
}

// Each conversion applies the signal's intensity scale, so the input must still hold raw samples;
// passing already scaled ones with their old scale would scale them twice.
std::vector<RTE::DeviceDataWithRangeT<double>> withRange(const std::vector<RTE::DeviceDataT<double>>& signalList)
{
    std::vector<RTE::DeviceDataWithRangeT<double>> converted;
    converted.reserve(signalList.size());
    for (const RTE::DeviceDataT<double>& signal : signalList)
        converted.emplace_back(signal);
    return converted;
}

// The first signal (of the measured ones only, when asked) that passes the test, taken
// again from the view; a default signal when none does.
template <class Test>
RTE::DeviceDataT<double> firstOf(const Attributes& attributes, bool measuredOnly, Test test)
{
    const DeviceData view(attributes);
    for (int i = 0; i < view.size(); ++i) {
        // The class is checked on the attribute alone, so signals that are not measured are
        // skipped before the cost of decoding their trace.
        if (measuredOnly && !view.isDevDataMeasuredData(i))
            continue;
        if (test(Private::decodeDevData(attributes, i)))
            return view.at(i);
    }
    return RTE::DeviceDataT<double>();
}

// Shared by the position and the scale lookup, so that both search for the same ending.
const QString zPositionSuffix = QStringLiteral("z-position");

} // namespace

int GetNumberOfDevData(const Attributes& attributes)
{
    const std::optional<QString> text = textOf(attributes, RTE::DeviceData::DEVDATASOURCE);
    if (!text)
        return 0;
    // The whole text must be a decimal integer: "3" gives 3 before bounding, while "3.0" or an
    // empty text gives 0.
    bool ok = false;
    const int count = text->toInt(&ok, 10);
    return ok ? Private::countWithinEntries(count, attributes) : 0;
}

int GetNumberOfMeasuredDevData(const Attributes& attributes)
{
    // Counts through the class attributes only; no trace is decoded.
    const DeviceData view(attributes);
    int measured = 0;
    for (int i = 0; i < view.size(); ++i) {
        if (view.isDevDataMeasuredData(i))
            ++measured;
    }
    return measured;
}

QString GetDevDataAlias(int index, const Attributes& attributes)
{
    // An empty alias counts as missing, so the caller gets a blank text only when the name is
    // missing or empty too.
    const std::optional<QString> alias = textOf(attributes, numbered(RTE::DeviceData::DEVDATAALIAS, index));
    if (alias && !alias->isEmpty())
        return *alias;
    return textOf(attributes, numbered(RTE::DeviceData::DEVDATANAME, index)).value_or(QString());
}

std::vector<RTE::DeviceDataT<double>> GetAllDevData(const Attributes& attributes)
{
    std::vector<RTE::DeviceDataT<double>> signalList;
    const int count = GetNumberOfDevData(attributes);
    for (int i = 0; i < count; ++i)
        signalList.push_back(Private::decodeDevData(attributes, i));
    return signalList;
}

std::vector<RTE::DeviceDataT<double>> GetAdcDevDataList(const Attributes& attributes)
{
    return GetAllDevData(attributes);
}

std::vector<RTE::DeviceDataT<double>> GetMeasuredAdcDevDataList(const Attributes& attributes)
{
    return DeviceData(attributes).withMeasuredValues();
}

std::vector<RTE::DeviceDataWithRangeT<double>> GetAllDevDataWithRange(const Attributes& attributes)
{
    return withRange(GetAllDevData(attributes));
}

std::vector<RTE::DeviceDataWithRangeT<double>> GetAdcDevDataWithRangeList(const Attributes& attributes)
{
    return withRange(GetAdcDevDataList(attributes));
}

std::vector<RTE::DeviceDataWithRangeT<double>> GetMeasuredAdcDevDataWithRangeList(const Attributes& attributes)
{
    return withRange(GetMeasuredAdcDevDataList(attributes));
}

RTE::DeviceDataT<double> GetDeviceDataByAlias(const Attributes& attributes, const QString& alias)
{
    // Compares the decoded alias, which falls back to the name, so a signal without an alias is
    // also found by its name here.
    return firstOf(attributes, false, [&](const RTE::DeviceDataT<double>& s) { return s.getAlias() == alias; });
}

RTE::DeviceDataT<double> GetDeviceDataByName(const Attributes& attributes, const QString& name)
{
    // Compares the decoded name, so a signal that holds just a reference is found only with "
    // (reference)" at the end of the text.
    return firstOf(attributes, false, [&](const RTE::DeviceDataT<double>& s) { return s.getName() == name; });
}

RTE::DeviceDataT<double> GetMeasuredDeviceDataByName(const Attributes& attributes, const QString& name)
{
    return firstOf(attributes, true, [&](const RTE::DeviceDataT<double>& s) { return s.getName() == name; });
}

std::vector<double> GetTraceOfDevData(const Attributes& attributes, const QString& text)
{
    for (const RTE::DeviceDataT<double>& signal : GetAllDevData(attributes)) {
        // The first match ends the search even when its trace is empty; later signals with a
        // matching name are not tried.
        if (signal.getName().contains(text))
            return signal.getTraceData();
    }
    return {};
}

std::vector<double> GetRoboCoordinatesFrom(const Attributes& attributes)
{
    for (const RTE::DeviceDataT<double>& signal : GetAllDevData(attributes)) {
        const QString name = signal.getName();
        // Either the name holds both markers or the alias alone decides. As the alias falls back
        // to the name, a signal without an alias also matches when its name contains "Robot
        // control".
        if ((name.contains(QStringLiteral("RdkTargetScan_")) && name.contains(QStringLiteral("RobotControl.RoboDK")))
            || signal.getAlias().contains(QStringLiteral("Robot control")))
            return signal.getTraceData();
    }
    return {};
}

QString GetRoboCoordinatesAsString(const Attributes& attributes)
{
    const std::vector<double> pose = GetRoboCoordinatesFrom(attributes);
    // The size check also guards the fixed indices 0 to 5 below. A pose of 1, 2, 3, 90, 0, 45.5
    // gives "P[mm]=1.0_2.0_3.0_A[deg]=90.0_0.0_45.5".
    if (pose.size() != 6)
        return QString();
    const auto coordinate = [&](std::size_t i) { return QString::number(pose[i], 'f', 1); };
    return QStringLiteral("P[mm]=%1_%2_%3_A[deg]=%4_%5_%6")
        .arg(coordinate(0), coordinate(1), coordinate(2), coordinate(3), coordinate(4), coordinate(5));
}

std::optional<double> GetScanPositionZ(const Attributes& attributes)
{
    for (const RTE::DeviceDataT<double>& signal : GetAllDevData(attributes)) {
        // Signals without samples are passed over, which keeps front() valid and lets a later
        // signal of that ending supply the position.
        if (signal.getName().endsWith(zPositionSuffix) && !signal.empty())
            return signal.getTraceData().front();
    }
    return std::nullopt;
}

Mv::LinearScale GetScanPositionZScaleI(const Attributes& attributes)
{
    for (const RTE::DeviceDataT<double>& signal : GetAllDevData(attributes)) {
        if (signal.getName().endsWith(zPositionSuffix, Qt::CaseInsensitive))
            return signal.getScaleI();
    }
    return Mv::LinearScale(1.0, 0.0, QStringLiteral("mm"), QString());
}

AttributesContainer RemoveDeviceDataEntry(const Attributes& attributes, const QString& text)
{
    // First copies just the attributes that do not belong to signals. Old groups have to go
    // completely, because the kept ones are renumbered: of signals 0, 1, 2 without 1, the last
    // becomes 1, and a leftover group 2 would be stale.
    AttributesContainer result;
    for (const Attribute& attribute : attributes.toStdVector()) {
        if (attribute.name.find(RTE::DeviceData::DEVDATAPREFIX) == std::string::npos)
            result.setAttribute(attribute);
    }
    RTE::DeviceDataCollection kept;
    for (const RTE::DeviceDataT<double>& signal : GetAllDevData(attributes)) {
        // The collection receives its own clone, since the decoded list ends with the loop while
        // the collection is written after it.
        if (!signal.getName().contains(text))
            kept.Append(signal.clone());
    }
    DataObjectAttributeSink sink(result);
    kept.Write(sink);
    return result;
}

void AddDisableRawViewAndBgImageAttribute(BufferApi::I_Buffer& buffer)
{
    BufferAttributes(buffer).setAttributeValue(disableRawViewAndBgImageName, 1);
}

bool IsRawViewAndBgImageDisabled(const Attributes& attributes)
{
    // Only the presence counts: the stored 1 is never read, so setting the attribute to 0 would
    // not clear the flag; it has to be removed.
    return attributes.contains(disableRawViewAndBgImageName);
}

void AddDisableRawViewAndBgImageAttribute(VectorBuffer& buffer)
{
    buffer.GetGlobalAttributes().setAttributeValue(disableRawViewAndBgImageName, 1);
}

bool IsRawViewAndBgImageDisabled(const VectorBuffer& buffer)
{
    return IsRawViewAndBgImageDisabled(buffer.GetGlobalAttributes());
}

namespace Private {

// Builds the static properties first, then the signal with its raw samples, and last the optional
// named value and reference. Missing texts are read as empty, so the number conversions fail and
// choose the defaults.
RTE::DeviceDataT<double> decodeDevData(const Attributes& attributes, int index)
{
    auto properties = std::make_shared<RTE::DeviceDataStatic>();

    bool ok = false;
    const int classId = textOf(attributes, numbered(RTE::DeviceData::DEVDATACLASS, index)).value_or(QString()).toInt(&ok, 10);
    // A missing or unreadable class becomes 1, not 0, which also keeps the reference below from
    // being read.
    properties->classId = static_cast<unsigned int>(ok ? classId : 1);
    properties->name = textOf(attributes, numbered(RTE::DeviceData::DEVDATANAME, index)).value_or(QString());
    properties->alias = GetDevDataAlias(index, attributes);
    properties->scaleX = scaleOf(attributes, numbered(RTE::DeviceData::DEVDATASCALEX, index));
    properties->scaleI = scaleOf(attributes, numbered(RTE::DeviceData::DEVDATASCALEI, index));
    const unsigned int channel =
        textOf(attributes, numbered(RTE::DeviceData::DEVDATACHANNEL, index)).value_or(QString()).toUInt(&ok, 10);
    // The largest unsigned value marks a missing or unreadable channel, so that it cannot be
    // confused with channel 0.
    properties->channel = ok ? channel : std::numeric_limits<unsigned int>::max();

    RTE::DeviceDataT<double> signal(properties, samplesOf(attributes, numbered(RTE::DeviceData::DEVDATATRACE, index)));

    if (const std::optional<QString> namedValue = textOf(attributes, numbered(RTE::DeviceData::DEVDATANAMEDVALUE, index)))
        signal.setNamedValue(*namedValue);

    const AttributeValue reference = attributes.attributeValue(numbered(RTE::DeviceData::DEVDATAREFERENCE, index));
    // References are taken for class 0 only. A signal with a reference but no samples gets the
    // suffix, which changes what later comparisons by name see.
    if (properties->classId == 0 && !reference.IsNull()) {
        signal.setReference(reference.value<double>());
        if (signal.empty())
            signal.setName(signal.getName() + QStringLiteral(" (reference)"));
    }
    return signal;
}

} // namespace Private

} // namespace DataObjects
