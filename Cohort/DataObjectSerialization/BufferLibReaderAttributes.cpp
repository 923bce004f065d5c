/*
 * Sorts the tags of an IM7 extended header into global attributes, frame attributes and axis
 * scales, and then adjusts and queries the result. ReadExtendedHeader feeds each tag to a
 * Distribution, which stores texts and arrays at once but holds header-wide axis scales back until
 * Finish. The other functions work on attributes that are already filled, so the header has to be
 * read before them. They share the Text helper, for which a missing attribute and an empty one
 * look the same.
 */
#include "Cohort/DataObjectSerialization/BufferLibReading.h"

#include "Cohort/ConvertAcqTimeAttribute.h"
#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Stratum/Buffer2File.IM7/ExtendedHeader.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/ScaleForm.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/BufferStructureInformation.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

namespace SetApi::Private {

namespace IM7 = BufferApi::IM7;

namespace {

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Returns the list itself, so callers change the scales in place. An axis other than X, Y or Z
// gets the intensity scales.
std::vector<Mv::LinearScale>& AxisScales(DataObjects::GlobalAndFrameAttributes& attributes, int axis)
{
    switch (axis) {
    case IM7::AxisX:
        return attributes.scalesX;
    case IM7::AxisY:
        return attributes.scalesY;
    case IM7::AxisZ:
        return attributes.scalesZ;
    default:
        return attributes.scalesI;
    }
}

void SetText(DataObjects::Attributes& attributes, const std::string& name, const QString& value)
{
    attributes.setTypedValue(name, value);
}

// Distributes the tags of an extended header to the global and frame attributes. Scale tags that
// concern every frame are applied once at the end, so that many of them cost no pass over the
// frames each: a frame keeps the scale its own attribute gave it after the last such tag.
class Distribution
{
public:
    Distribution(DataObjects::GlobalAndFrameAttributes& attributes, unsigned frameCount)
        : m_attributes(attributes), m_frameCount(frameCount)
    {
    }

    void Apply(std::int32_t type, const std::vector<char>& data);
    void Finish();

private:
    void Store(const std::string& name, const QString& value);
    void StoreArray(std::int32_t type, const std::vector<char>& data);
    DataObjects::Attributes& Target(const IM7::AttributeTagPlace& place);

    DataObjects::GlobalAndFrameAttributes& m_attributes;
    unsigned m_frameCount;
    std::optional<Mv::LinearScale> m_axisScale[IM7::Axes];
    std::set<unsigned> m_ownAxisScale[IM7::Axes];
};

// Later tags win. If an X scale tag is followed by frame 1's own X scale, frame 1 keeps its own; a
// further X scale tag clears that mark, and Finish then gives frame 1 the tag's scale as well. Tag
// types not listed are skipped.
void Distribution::Apply(std::int32_t type, const std::vector<char>& data)
{
    switch (type) {
    case IM7::TagScaleX:
    case IM7::TagScaleY:
    case IM7::TagScaleZ:
    case IM7::TagScaleI: {
        Mv::LinearScale scale;
        ScaleForm::ApplyRecord(data.data(), data.size(), scale);
        const int axis = IM7::AxisOfScaleTag(type);
        m_axisScale[axis] = scale;
        m_ownAxisScale[axis].clear();
        break;
    }
    // Unlike the axis scales, this one is kept as a text attribute and takes the ordinary route
    // through Store.
    case IM7::TagFrameScale: {
        Mv::LinearScale scale = ScaleForm::DefaultPixelScale();
        ScaleForm::ApplyRecord(data.data(), data.size(), scale);
        Store(Attr::frameScale, ScaleForm::ToText(scale));
        break;
    }
    case IM7::TagComment:
        Store(Attr::comment, QString::fromLatin1(IM7::TagText(data)));
        break;
    case IM7::TagTime:
        Store(Attr::time, QString::fromUtf8(IM7::TagText(data)));
        break;
    case IM7::TagDate:
        Store(Attr::date, QString::fromUtf8(IM7::TagText(data)));
        break;
    case IM7::TagString:
    case IM7::TagStringUtf8:
        // A tag that cannot be split into name and value is dropped without an error.
        if (const auto entry = IM7::SplitStringTag(type, data))
            Store(entry->first, entry->second);
        break;
    case IM7::TagFloatArray:
    case IM7::TagIntArray:
    case IM7::TagWordArray:
    case IM7::TagDoubleArray:
    case IM7::TagFloatArray2D:
    case IM7::TagIntArray2D:
    case IM7::TagWordArray2D:
    case IM7::TagDoubleArray2D:
        StoreArray(type, data);
        break;
    default:
        break;
    }
}

// Must run once after the last tag; until then the header-wide scales have not reached any frame.
// Axes without such a tag keep what their frames already have.
void Distribution::Finish()
{
    for (int axis = 0; axis < IM7::Axes; ++axis) {
        if (!m_axisScale[axis])
            continue;
        std::vector<Mv::LinearScale>& scales = AxisScales(m_attributes, axis);
        for (unsigned f = 0; f < scales.size(); ++f)
            if (!m_ownAxisScale[axis].count(f))
                scales[f] = *m_axisScale[axis];
    }
}

// A negative frame means the global attributes. Otherwise the index is used as it is, so the frame
// list must already have its full size when the tags are read.
DataObjects::Attributes& Distribution::Target(const IM7::AttributeTagPlace& place)
{
    if (place.frame < 0)
        return m_attributes.global;
    return m_attributes.frames[std::size_t(place.frame)];
}

// The order of the tests decides where a text ends up: names with a dot are stored as plain text
// before the special cases can claim them, then come the RGB marker, the component entries and the
// frame scales, and the rest is stored as text.
void Distribution::Store(const std::string& name, const QString& value)
{
    const IM7::AttributeTagPlace place = IM7::PlaceOfAttributeTag(name, false, m_frameCount);
    if (!place.kept)
        return;
    DataObjects::Attributes& target = Target(place);
    if (name.find('.') != std::string::npos) {
        SetText(target, place.name, value);
        return;
    }
    std::string base;
    int frame = -1;
    BufferApi::Attributes::GetFrameIndexAndName(name, base, frame);
    // The value, not the name, selects the frame: "2" marks frames[1]. Text that is no number
    // parses as 0 and is ignored.
    if (base == "Frame_RGB_MATRIX") {
        // Frames count from 1 here; 0 and what lies past the frames name none.
        const long long n = std::strtoll(value.toLatin1().constData(), nullptr, 10);
        if (n >= 1 && n <= m_frameCount)
            SetText(m_attributes.frames[std::size_t(n - 1)], Attr::rgbFrame, QStringLiteral("1"));
        return;
    }
    if (StartsWith(base, "Component")) {
        // Strips the trailing digits to compare the bare key: "ComponentName3" becomes
        // "ComponentName" and is stored globally under its full name, where ComponentName and
        // ComponentScale look it up. Other names beginning with "Component" are dropped.
        std::string key = base;
        while (!key.empty() && key.back() >= '0' && key.back() <= '9')
            key.pop_back();
        if (key == "ComponentName" || key == "ComponentScale")
            SetText(m_attributes.global, name, value);
        return;
    }
    if (place.frame >= 0) {
        // A frame's axis scale goes into the scale lists instead of the text attributes, and the
        // frame is marked so that Finish does not overwrite it.
        if (const std::optional<IM7::ScaleAxis> axis = IM7::FrameScaleAxis(place.name)) {
            Mv::LinearScale scale = ScaleForm::DefaultPixelScale();
            ScaleForm::ApplyText(value, scale);
            AxisScales(m_attributes, *axis)[std::size_t(place.frame)] = scale;
            m_ownAxisScale[*axis].insert(unsigned(place.frame));
            return;
        }
    }
    SetText(target, place.name, value);
}

void Distribution::StoreArray(std::int32_t type, const std::vector<char>& data)
{
    const std::optional<IM7::ArrayTag> array = IM7::DecodeArrayTag(type, data);
    if (!array)
        return;
    const IM7::AttributeTagPlace place = IM7::PlaceOfAttributeTag(array->name, true, m_frameCount);
    if (!place.kept)
        return;
    DataObjects::Attributes& target = Target(place);
    switch (array->elementType) {
    case BufferApi::DT_INT32:
        target.setTypedValue(place.name, array->Values<int>());
        break;
    case BufferApi::DT_WORD:
        target.setTypedValue(place.name, array->Values<unsigned short>());
        break;
    case BufferApi::DT_DOUBLE:
        target.setTypedValue(place.name, array->Values<double>());
        break;
    // Element types other than the three above are read as float.
    default:
        target.setTypedValue(place.name, array->Values<float>());
        break;
    }
}

} // namespace

// Testing for the name first lets callers ask for optional attributes and check just for an empty
// text.
QString Text(const DataObjects::Attributes& attributes, const std::string& name)
{
    return attributes.contains(name) ? attributes.attributeValue(name).toString() : QString();
}

void ReadExtendedHeader(FileSource& source, DataObjects::GlobalAndFrameAttributes& attributes, unsigned frameCount)
{
    Distribution distribution(attributes, frameCount);
    // If the walk throws, Finish is not reached and the header-wide axis scales stay unapplied,
    // while texts and arrays stored so far remain.
    IM7::WalkTagList(source,
                     [&](std::int32_t type, const std::vector<char>& data) { distribution.Apply(type, data); });
    distribution.Finish();
}

// Load and source entries that came with the attributes are removed, so the given path is what
// remains to tell where the data was loaded from.
void SetLoadAttributes(DataObjects::AttributesContainer& global, const QString& path)
{
    global.setTypedValue(Attr::loadFile, path);
    for (const Attr::Name* name : {&Attr::sourceFileExp, &Attr::sourceSet, &Attr::sourceSetIndex, &Attr::loadSet,
                                   &Attr::loadSetIndex, &Attr::loadSetType})
        global.remove(*name);
    global.remove(std::string(Attr::pathValuePrefix) + "*");
}

void ConvertFrameTimes(DataObjects::GlobalAndFrameAttributes& attributes)
{
    DataObjects::AttributesContainer& global = attributes.global;
    // Frames from index 32 on are left as they are.
    const unsigned count = unsigned(std::min<std::size_t>(attributes.frames.size(), 32));
    const QString pivDt = Text(global, "PivDt");

    // A series needs both of its first two elements; anything less counts as none.
    QString series;
    bool hasSeries = false;
    try {
        // Both elements are read before hasSeries is set, so a missing second one leaves no
        // half-built series. The two are joined as digits: 3 and 250000 give "3000250", the second
        // part padded to six places; 0 and 250000 give "250".
        const int e0 = global.listElementAt<int>(Attr::acqTimeSeries, 0);
        const int e1 = global.listElementAt<int>(Attr::acqTimeSeries, 1);
        char text[32];
        if (e0 < 1)
            std::snprintf(text, sizeof text, "%i", e1 / 1000);
        else
            std::snprintf(text, sizeof text, "%i%06i", e0, e1 / 1000);
        series = QString::fromLatin1(text);
        hasSeries = true;
    } catch (const RTE::Exception&) {
    }

    const QStringList times =
        global.contains("FrameTimes") ? Text(global, "FrameTimes").split(QLatin1Char('\n')) : QStringList();
    // Counts the frames seen so far per camera. Camera numbers 1 to 9 use slots 0 to 8; a missing
    // or other number shares the last slot with camera 9.
    unsigned perCamera[9] = {};
    for (unsigned f = 0; f < count; ++f) {
        DataObjects::AttributesContainer& frame = attributes.frames[f];
        const int number = std::atoi(Text(frame, Attr::cameraName).toLatin1().constData());
        const unsigned camera = number >= 1 && number <= 9 ? unsigned(number - 1) : 8;
        if (Text(frame, Attr::acqTimeSeries).isEmpty())
            SetText(frame, Attr::acqTimeSeries,
                    hasSeries ? series : QStringLiteral("no acquisition time series value"));
        // A frame's own time wins, then its line in FrameTimes, then PivDt for every second frame
        // of a camera. With PivDt "10 us" and frames of cameras 1, 1, 2, 2, the times become "0
        // us", "10 us", "0 us", "10 us".
        if (Text(frame, Attr::acqTimeDeprecated).isEmpty()) {
            const QString time = f < unsigned(times.size()) ? times[qsizetype(f)] : QString();
            if (!time.isEmpty())
                SetText(frame, Attr::acqTimeDeprecated, time);
            else if (!pivDt.isEmpty() && perCamera[camera] % 2 == 1)
                SetText(frame, Attr::acqTimeDeprecated, pivDt);
            else
                SetText(frame, Attr::acqTimeDeprecated, QStringLiteral("0 us"));
        }
        // Counted even if the frame brought its own time, so the alternation of first and second
        // frames stays in step.
        ++perCamera[camera];
    }
    // Removed only after the loop, because every pass may still need them; from here on the times
    // live in the frames.
    if (!Text(global, "FrameTimes").isEmpty())
        global.remove("FrameTimes");
    if (!pivDt.isEmpty())
        global.remove("PivDt");
    for (unsigned f = 0; f < count; ++f)
        SetApi::ConvertAcqTimeAttribute(attributes.frames[f]);
}

// Not a pure query: an image that passes the version and shape tests and has no window type is
// given type "2", even if the plot mode then rules it out. A missing file version counts as old.
bool IsLegacyProfile(const DataObjects::BufferStructureInformation& structure, DataObjects::AttributesContainer& global)
{
    if (!structure.fileVersion.isNull() && QVersionNumber::compare(structure.fileVersion, QVersionNumber(0, 0)) > 0)
        return false;
    if (structure.frameCount != 1 || !structure.isImage || structure.sizeY <= 1)
        return false;
    if (Text(global, Attr::viewWinType).isEmpty())
        SetText(global, Attr::viewWinType, QStringLiteral("2"));
    if (Text(global, Attr::viewWinType) != QLatin1String("2"))
        return false;
    // With exactly two rows, a plot mode other than "0" speaks against a profile; a missing mode
    // does not.
    if (structure.sizeY == 2 && global.contains(Attr::viewPlotMode)
        && Text(global, Attr::viewPlotMode) != QLatin1String("0"))
        return false;
    return true;
}

QString ComponentName(const DataObjects::Attributes& global, int index)
{
    return Text(global, "ComponentName" + std::to_string(index));
}

// Lays the stored text over the default pixel scale. The index is appended to the name unchanged,
// so it must follow the numbering used in the header.
Mv::LinearScale ComponentScale(const DataObjects::Attributes& global, int index)
{
    Mv::LinearScale scale = ScaleForm::DefaultPixelScale();
    const QByteArray text = Text(global, "ComponentScale" + std::to_string(index)).toLatin1();
    ScaleForm::ApplyRecord(text.constData(), std::size_t(text.size()), scale);
    return scale;
}

} // namespace SetApi::Private
