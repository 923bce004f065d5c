// libFuzzer target: every input is the text of the attributes that the timing, camera,
// custom-tag and device-data readers take from files, read by each of them. Refusals are
// exceptions (a missing time, a count out of range, a pixel size behind two hyphens); a crash,
// a hang or a count beyond the entries of the set is a fault. The text is also read as an
// attribute value of every kind in its settings form: the text of what was read reads again as
// the same value (but for floating-point lists, whose text keeps a few decimals). Last, the text
// is read as a number.
#include "Keel/SettingsStringBasedDocument.h"
#include "Keel/StringHelpers.h"
#include "Tessera/AcquisitionTimes.h"
#include "Tessera/AdcAttribute.h"
#include "Tessera/AttributeValue.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/CameraAttributes.h"
#include "Tessera/CustomImageTag.h"
#include "Tessera/DeviceDataAccess.h"
#include "Tessera/DeviceDataAttributes.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

template <class Read>
void quietly(Read read)
{
    try {
        read();
    } catch (const std::exception&) {
    }
}

DataObjects::AttributeValue ReadValue(int kind, const QString& text)
{
    Storage::SettingsStringBasedDocument form;
    form.Set(QStringLiteral("TypeId"), kind);
    form.Set(QStringLiteral("ValueId"), text);
    DataObjects::AttributeValue value;
    value.DeserializeFrom(form);
    return value;
}

void ReadValues(const std::string& text)
{
    const QString value = QString::fromStdString(text);
    for (int kind = -1; kind <= 16; ++kind) {
        const DataObjects::AttributeValue read = ReadValue(kind, value);
        // Floating-point lists keep a few decimals only, so their text may change once more.
        const bool lossy = kind == DataObjects::AttributeValue::FloatList || kind == DataObjects::AttributeValue::DoubleList;
        if (!lossy && ReadValue(kind, read.toString()) != read)
            std::abort();
        quietly([&] { read.value<double>(); });
        quietly([&] { read.value<long long>(); });
        quietly([&] { read.value<unsigned short>(); });
        quietly([&] { read.value<bool>(); });
        quietly([&] { read.value<std::vector<float>>(); });
        quietly([&] { read.value<std::vector<int>>(); });
        read.toStdString();
        read.Count();
    }
}

// The text as a number: one below 1 that reads as a double reads as a float too, never refused
// for being too small, and a zero stays a zero of the same sign.
void ReadNumber(const std::string& text)
{
    double value = 0;
    try {
        value = RTE::toDouble(text);
    } catch (const std::exception&) {
        return;
    }
    if (std::isnan(value) || std::fabs(value) >= 1)
        return;
    const float single = RTE::toFloat(text);
    if (std::signbit(single) != std::signbit(value) || (value == 0 && single != 0))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    DataObjects::AttributesContainer set;
    for (const char* name : {"AcqTime", "AcqTimeSeries", "FrameDt", "Timestamp", "CameraName", "CamPixelSize",
                             "Acq.Camera.Spectrum", "Acq.Camera.Label", "AcqPhase", "CameraMaxNx", "DevDataSources",
                             "DevDataClass0", "DevDataScaleI0", "DevDataReference0", "DevDataName0", "DevDataAlias0",
                             "DevDataScaleX0", "DevDataChannel0", "DevDataTrace0", "DevDataNamedValue0",
                             "CustomImageTag_Count"})
        set.setAttributeValue(name, text);
    const std::size_t entries = set.toStdVector().size();

    const std::vector<double> times = DataObjects::GetMultiAcqTimes(set);
    if (!std::is_sorted(times.begin(), times.end()) || std::adjacent_find(times.begin(), times.end()) != times.end())
        std::abort();
    quietly([&] { DataObjects::GetAbsoluteTime(set); });
    quietly([&] { DataObjects::GetFrameDt(set); });
    quietly([&] { DataObjects::getTimingIdentifier(set); });
    quietly([&] { DataObjects::GetDtFromAttributesInMicroSeconds(set, set); });
    DataObjects::GetAdcAttribute(set);

    DataObjects::GetCameraNumber(set, -1);
    DataObjects::GetCameraNumbers(set);
    DataObjects::GetCameraLabel(set);
    DataObjects::hasIRAttribute(set);
    DataObjects::GetFullSensorSize(set, Math::Size2T<unsigned int>(1, 1));
    quietly([&] { DataObjects::GetCameraPixelSizeInMm(set, 0.0); });

    // Counts read from the text never reach beyond the entries of the set.
    quietly([&] {
        if (DataObjects::getCustomImageTags(set).size() > entries)
            std::abort();
    });
    quietly([&] {
        const std::vector<RTE::DeviceDataT<double>> signalList = DataObjects::GetAllDevData(set);
        if (signalList.size() > entries)
            std::abort();
        for (const RTE::DeviceDataT<double>& signal : signalList)
            DataObjects::DeviceDataAccess(signal).getValuesAsList();
    });
    quietly([&] { DataObjects::GetMeasuredAdcDevDataList(set); });
    quietly([&] { DataObjects::RemoveDeviceDataEntry(set, QStringLiteral("x")); });
    quietly([&] { DataObjects::deleteCustomImageTags(set); });
    ReadValues(text);
    ReadNumber(text);
    return 0;
}
