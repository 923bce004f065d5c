/*
 * Writes a device signal as a set of numbered text attributes and holds the parts of DeviceData
 * that need no sample type. write emits the common attributes itself and then calls the virtual
 * writeTraceData, through which the typed subclass adds its samples. The explicit instantiations
 * at the end provide the code for the four sample types.
 */
#include "Keel/DeviceData.h"

#include "Keel/Exception.h"

namespace RTE {

const std::string DeviceData::DEVDATAPREFIX = "DevData";
const std::string DeviceData::DEVDATASOURCE = "DevDataSources";
const std::string DeviceData::DEVDATANAME = "DevDataName";
const std::string DeviceData::DEVDATAALIAS = "DevDataAlias";
const std::string DeviceData::DEVDATASCALEX = "DevDataScaleX";
const std::string DeviceData::DEVDATASCALEI = "DevDataScaleI";
const std::string DeviceData::DEVDATACLASS = "DevDataClass";
const std::string DeviceData::DEVDATACHANNEL = "DevDataChannel";
const std::string DeviceData::DEVDATATRACE = "DevDataTrace";
const std::string DeviceData::DEVDATAREFERENCE = "DevDataReference";
const std::string DeviceData::DEVDATANAMEDVALUE = "DevDataNamedValue";

namespace {

// The lines are factor, offset, unit and description, in that order. The numbers keep six
// significant digits, so a factor of 0.123456789 is written as 0.123457.
QString ScaleText(const Mv::LinearScale& scale)
{
    // One multi-argument call, so a '%' in the texts is never taken as a marker.
    return QStringLiteral("%1\n%2\n%3\n%4")
        .arg(QString::number(scale.getFactor(), 'g', 6), QString::number(scale.getOffset(), 'g', 6),
             scale.getUnit(), scale.getDescription());
}

} // namespace

DeviceData::DeviceData(std::shared_ptr<DeviceDataStatic> properties) : m_properties(std::move(properties))
{
    // Tests the member, because the parameter has been moved from by now. The accessors
    // dereference the pointer without a check and rely on this.
    RTE_EXPECTS(m_properties != nullptr);
}

DeviceData::DeviceData(const DeviceData& other) = default;

DeviceData& DeviceData::operator=(const DeviceData& other) = default;

DeviceData::~DeviceData() = default;

void DeviceData::setReference(double reference)
{
    m_reference = reference;
    // The flag tells a reference set to 1.0 from the default of 1.0; only the former is written.
    m_hasReference = true;
}

void DeviceData::setNamedValue(const QString& value)
{
    m_namedValue = value;
    m_hasNamedValue = true;
}

void DeviceData::write(unsigned int index, I_AttributesSink& sink) const
{
    // The index is appended to each constant: with index 3 the name goes out as "DevDataName3".
    const std::string suffix = std::to_string(index);
    const auto key = [&suffix](const std::string& constant) { return QString::fromLatin1(constant + suffix); };

    sink.Add(key(DEVDATANAME), getName());
    sink.Add(key(DEVDATAALIAS), getAlias());
    sink.Add(key(DEVDATASCALEX), ScaleText(getScaleX()));
    sink.Add(key(DEVDATASCALEI), ScaleText(getScaleI()));
    sink.Add(key(DEVDATACLASS), QString::number(getClass()));
    sink.Add(key(DEVDATACHANNEL), QString::number(getChannel()));
    if (m_hasReference)
        sink.Add(key(DEVDATAREFERENCE), QString::number(m_reference, 'g', 6));
    if (m_hasNamedValue)
        sink.Add(key(DEVDATANAMEDVALUE), m_namedValue);
    writeTraceData(key(DEVDATATRACE), sink);
}

// This list has to match the extern declarations in the header, and both the types that the
// static_assert there admits. A type declared extern but not instantiated here would fail at link
// time.
template class DeviceDataT<unsigned short>;
template class DeviceDataT<int>;
template class DeviceDataT<float>;
template class DeviceDataT<double>;

} // namespace RTE
