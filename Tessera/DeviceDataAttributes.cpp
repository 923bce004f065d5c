#include "Tessera/DeviceDataAttributes.h"

#include "Tessera/Attributes.h"

#include "Stratum/ScaleForm.h"

#include <QStringList>

#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace DataObjects {

namespace {

using RTE::DeviceData;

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
    const QStringList parts = text->split(QLatin1Char('\n'));
    if (parts.size() != 4)
        return Mv::LinearScale();
    Mv::LinearScale scale(parts[0].toDouble(), parts[1].toDouble(), parts[2], parts[3]);
    ScaleForm::RemoveUnitBrackets(scale);
    return scale;
}

template <class T>
std::vector<double> asDoubles(const AttributeValue& value)
{
    const std::vector<T> list = value.value<std::vector<T>>();
    return std::vector<double>(list.begin(), list.end());
}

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

} // namespace

int GetNumberOfDevData(const Attributes& attributes)
{
    const std::optional<QString> text = textOf(attributes, DeviceData::DEVDATASOURCE);
    if (!text)
        return 0;
    bool ok = false;
    const int count = text->toInt(&ok, 10);
    if (!ok || count <= 0)
        return 0;
    // Every stored signal brings several attributes of its own, so a count beyond the
    // number of entries is damaged and must not turn into millions of empty signals.
    const std::size_t entries = attributes.toStdVector().size();
    return static_cast<std::size_t>(count) > entries ? static_cast<int>(entries) : count;
}

QString GetDevDataAlias(int index, const Attributes& attributes)
{
    const std::optional<QString> alias = textOf(attributes, numbered(DeviceData::DEVDATAALIAS, index));
    if (alias && !alias->isEmpty())
        return *alias;
    return textOf(attributes, numbered(DeviceData::DEVDATANAME, index)).value_or(QString());
}

std::vector<RTE::DeviceDataT<double>> GetAllDevData(const Attributes& attributes)
{
    std::vector<RTE::DeviceDataT<double>> signalList;
    const int count = GetNumberOfDevData(attributes);
    for (int i = 0; i < count; ++i)
        signalList.push_back(Private::decodeDevData(attributes, i));
    return signalList;
}

namespace Private {

RTE::DeviceDataT<double> decodeDevData(const Attributes& attributes, int index)
{
    auto properties = std::make_shared<RTE::DeviceDataStatic>();

    bool ok = false;
    const int classId = textOf(attributes, numbered(DeviceData::DEVDATACLASS, index)).value_or(QString()).toInt(&ok, 10);
    properties->classId = static_cast<unsigned int>(ok ? classId : 1);
    properties->name = textOf(attributes, numbered(DeviceData::DEVDATANAME, index)).value_or(QString());
    properties->alias = GetDevDataAlias(index, attributes);
    properties->scaleX = scaleOf(attributes, numbered(DeviceData::DEVDATASCALEX, index));
    properties->scaleI = scaleOf(attributes, numbered(DeviceData::DEVDATASCALEI, index));
    const unsigned int channel =
        textOf(attributes, numbered(DeviceData::DEVDATACHANNEL, index)).value_or(QString()).toUInt(&ok, 10);
    properties->channel = ok ? channel : std::numeric_limits<unsigned int>::max();

    RTE::DeviceDataT<double> signal(properties, samplesOf(attributes, numbered(DeviceData::DEVDATATRACE, index)));

    if (const std::optional<QString> namedValue = textOf(attributes, numbered(DeviceData::DEVDATANAMEDVALUE, index)))
        signal.setNamedValue(*namedValue);

    const AttributeValue reference = attributes.attributeValue(numbered(DeviceData::DEVDATAREFERENCE, index));
    if (properties->classId == 0 && !reference.IsNull()) {
        signal.setReference(reference.value<double>());
        if (signal.empty())
            signal.setName(signal.getName() + QStringLiteral(" (reference)"));
    }
    return signal;
}

} // namespace Private

} // namespace DataObjects
