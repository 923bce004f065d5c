/*
 * Turns the tag list of a buffer file into attributes, attribute planes, scales and component
 * names, and predicts which attributes would be lost or changed if written as such tags. Reading
 * runs from WalkTagList, which cuts the stream into tags, through TagReader::Apply, which stores
 * each or gathers it, to TagReader::Finish, which must come last because axis scales and component
 * rules take effect only there. AttributeTagRefusal goes the other way: it builds the stored name
 * and asks PlaceOfAttributeTag, the function the reader also uses, where that name would land,
 * then looks through the reserved names and system attributes. A change to how names are placed
 * therefore changes reading and refusals together. A frame number below 0 stands for the buffer
 * itself throughout.
 */
#include "Stratum/Buffer2File.IM7/ExtendedHeader.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Keel/SystemAttributes.h"
#include "Stratum/Buffer2File.IM7/AttributeText.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_FrameProfile.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/ScaleForm.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace BufferApi::IM7 {

namespace {

// Compares with the ASCII digits directly, so the negative char of a non-ASCII byte is simply no
// digit; std::isdigit would be undefined for it.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// compare() clamps the count to the text's length, so a text shorter than the prefix compares
// unequal instead of reading past its end.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Decimal digits as a number, saturated so that absurd indexes address no frame.
int DigitsValue(const std::string& digits)
{
    // The limit is tested after every digit, so the value stays far below the range of long long
    // however many digits follow. "2147483648" gives INT_MAX, and no digits at all give 0.
    long long value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            return INT_MAX;
    }
    return int(value);
}

void SetAxisScale(I_Frame& frame, ScaleAxis axis, const Mv::LinearScale& scale)
{
    switch (axis) {
    case AxisX:
        frame.SetScaleX(scale);
        break;
    case AxisY:
        frame.SetScaleY(scale);
        break;
    case AxisZ:
        frame.SetScaleZ(scale);
        break;
    default:
        frame.SetScaleI(scale);
        break;
    }
}

// Tags that concern every frame (axis scales, component rules) are gathered and applied once at
// the end of the list, so that a list of many such tags costs no pass over the frames each.
class TagReader
{
public:
    TagReader(I_Buffer& buffer) : m_buffer(buffer), m_scale(1.0, 0.0, QStringLiteral("pixel"), QString()) {}

    // Takes the tags in list order, which matters: of two tags for the same attribute, axis or
    // component the later one wins.
    void Apply(std::int32_t type, const std::vector<char>& data);
    // Has to be called after the last tag, since the gathered axis scales and component rules
    // reach no frame before it.
    void Finish();

private:
    void ApplyScale(std::int32_t type, const std::vector<char>& data);
    void ApplyArray(std::int32_t type, const std::vector<char>& data);
    void ApplyString(const std::string& name, const QString& value);
    void ApplyComponentRule(const std::string& name, const QString& value);
    void FinishComponentRules(I_Frame& frame);

    // Held by reference and not owned, so the buffer must outlive the reader.
    I_Buffer& m_buffer;
    // Carried from one scale tag to the next: each record is applied to what the tag before it
    // left, starting from the pixel scale of the constructor.
    Mv::LinearScale m_scale;
    // The frames marked since the last Clear; a clear costs nothing, whatever was marked.
    class FrameMarks
    {
    public:
        // Marks hold the generation in which they were set. A frame marked in generation 1 counts
        // as unmarked once this makes it 2, without touching the vector.
        void Clear() { ++m_generation; }
        void Mark(unsigned frame, unsigned frames)
        {
            // Grows to the full frame count at the first mark, so files without frame scale tags
            // allocate nothing. The frame must lie below the count given.
            if (m_marks.size() < frames)
                m_marks.resize(frames);
            m_marks[frame] = m_generation;
        }
        // A frame beyond the vector has not been marked yet. Entries added by a resize hold 0 and
        // generations start at 1, so these too count as unmarked.
        bool Marked(unsigned frame) const { return frame < m_marks.size() && m_marks[frame] == m_generation; }

    private:
        std::vector<std::uint64_t> m_marks;
        std::uint64_t m_generation = 1;
    };

    // The last scale tag of each axis; every frame takes it but those with a frame scale tag after it.
    std::optional<Mv::LinearScale> m_axisScale[Axes];
    // For each axis, the frames that received a scale of their own after the last scale tag of
    // that axis; Finish leaves them alone.
    FrameMarks m_ownAxisScale[Axes];
    // The last frame scale tag's text of each axis and its scale: the frames of a file mostly share theirs.
    struct ScaleOfText
    {
        QString text;
        Mv::LinearScale scale;
    };
    std::optional<ScaleOfText> m_lastFrameScale[Axes];
    // The last "ComponentName<k>" and "ComponentScale<k>" of each k.
    std::map<int, QString> m_componentNames;
    // Ordered by k like the names, which lets FinishComponentRules jump to the first rule that
    // reaches a component.
    std::map<int, Mv::LinearScale> m_componentScales;
};

void TagReader::Apply(std::int32_t type, const std::vector<char>& data)
{
    switch (type) {
    case TagScaleX:
    case TagScaleY:
    case TagScaleZ:
    case TagScaleI:
    case TagFrameScale:
        ApplyScale(type, data);
        break;
    // The comment is decoded as Latin-1 but time and date as UTF-8, matching the encodings that
    // OwnTagData gives them; swapping them would garble characters beyond ASCII.
    case TagComment:
        SetText(m_buffer, Attr::comment, QString::fromLatin1(TagText(data)));
        break;
    case TagString:
    case TagStringUtf8:
        // A string tag without "=" has no name to store it under and is passed over.
        if (const auto entry = SplitStringTag(type, data))
            ApplyString(entry->first, entry->second);
        break;
    case TagTime:
        SetText(m_buffer, Attr::time, QString::fromUtf8(TagText(data)));
        break;
    case TagDate:
        SetText(m_buffer, Attr::date, QString::fromUtf8(TagText(data)));
        break;
    case TagFloatArray:
    case TagIntArray:
    case TagWordArray:
    case TagDoubleArray:
    case TagFloatArray2D:
    case TagIntArray2D:
    case TagWordArray2D:
    case TagDoubleArray2D:
        ApplyArray(type, data);
        break;
    // Other types within the known range are ignored, among them an end tag that carries data,
    // which WalkTagList also hands to its visitor.
    default:
        break;
    }
}

void TagReader::ApplyScale(std::int32_t type, const std::vector<char>& data)
{
    ScaleForm::ApplyRecord(data.data(), data.size(), m_scale);
    // This tag becomes a text attribute of the buffer and sets no axis. Its scale still stays in
    // m_scale, where the next scale tag starts from it.
    if (type == TagFrameScale) {
        SetText(m_buffer, Attr::deprecatedFrameScale, ScaleForm::ToText(m_scale));
        return;
    }
    const ScaleAxis axis = AxisOfScaleTag(type);
    m_axisScale[axis] = m_scale;
    // An axis tag overrides the frame scale tags before it but not those after it: "FrameScaleX0"
    // followed by an X axis tag leaves frame 0 with the axis scale, while the reverse order leaves
    // it with its own.
    m_ownAxisScale[axis].Clear();
}

void TagReader::Finish()
{
    for (unsigned f = 0; f < m_buffer.GetNumberOfFrames(); ++f) {
        I_Frame& frame = *m_buffer.GetFrame(f);
        for (int axis = 0; axis < Axes; ++axis)
            // Profiles keep their intensity scale.
            if (m_axisScale[axis] && !m_ownAxisScale[axis].Marked(f)
                && (axis != AxisI || !dynamic_cast<I_FrameProfile*>(&frame)))
                SetAxisScale(frame, ScaleAxis(axis), *m_axisScale[axis]);
        // Done here because the rules count from the frame's "COMPONENT_INDEX", which may stand
        // anywhere in the list, even after the rules themselves.
        FinishComponentRules(frame);
    }
}

void TagReader::ApplyArray(std::int32_t type, const std::vector<char>& data)
{
    const std::optional<ArrayTag> array = DecodeArrayTag(type, data);
    if (!array)
        return;
    // Asked as an array tag, so a name that would drop a text tag still keeps the array.
    const AttributeTagPlace place = PlaceOfAttributeTag(array->name, true, m_buffer.GetNumberOfFrames());
    if (!place.kept)
        return;
    const unsigned width = unsigned(array->width);
    const unsigned height = unsigned(array->height);
    const E_DataType elementType = array->elementType;
    I_AttributePlane* plane = nullptr;
    if (place.frame >= 0)
        plane = m_buffer.GetFrame(unsigned(place.frame))->CreateAttributePlane(place.name, width, height, elementType);
    else
        plane = m_buffer.CreateAttributePlane(place.name, width, height, elementType);
    // Values are copied only into a plane with exactly the element type and size of the tag, which
    // keeps the copy inside both blocks; DecodeArrayTag has already checked that the source holds
    // that many elements. Otherwise the tag's values are not copied.
    I_PlaneBase* values = plane ? plane->GetPlane() : nullptr;
    // The elements go in as stored: a plane's value setters would clamp infinite floats.
    if (values && values->GetData() && values->GetDataType() == elementType && values->GetWidth() == width
        && values->GetHeight() == height)
        std::memcpy(values->GetData(), array->values,
                    array->width * array->height * GetDataTypeSize(array->elementType));
}

void TagReader::ApplyComponentRule(const std::string& name, const QString& value)
{
    // Splits the trailing digits off: "ComponentName12" becomes the key "ComponentName" and
    // component 12, and a name without digits means component 0. Other keys beginning with
    // "Component" are dropped.
    std::size_t digits = name.size();
    while (digits > 0 && IsDigit(name[digits - 1]))
        --digits;
    const std::string key = name.substr(0, digits);
    const int component = DigitsValue(name.substr(digits));
    if (key == "ComponentName") {
        m_componentNames[component] = value;
    } else if (key == "ComponentScale") {
        // Every rule starts from the default pixel scale, not from the one before it, so nothing
        // carries over from another component.
        Mv::LinearScale scale = ScaleForm::DefaultPixelScale();
        ScaleForm::ApplyText(value, scale);
        m_componentScales[component] = scale;
    }
}

// Rule k names the component k places after the frame's "COMPONENT_INDEX" as the list leaves it;
// only the rules that reach one of the frame's components are visited.
void TagReader::FinishComponentRules(I_Frame& frame)
{
    // Spares the attribute lookup for each frame in files that have no such rules.
    if (m_componentNames.empty() && m_componentScales.empty())
        return;
    // The file sets both numbers: a sum past the range of long long names no component either.
    const long long first = GetText(frame, "COMPONENT_INDEX").toLongLong();
    // Rule k reaches component first + k, so the useful k run from -first up to, but not
    // including, the component count minus first. With first 2 and 5 components that is -2 to 2,
    // and the rules 0, 1 and 2 reach the components 2, 3 and 4. A "COMPONENT_INDEX" that is
    // missing or no number counts as 0.
    long long lowest = 0;
    long long end = 0;
    if (__builtin_sub_overflow(0LL, first, &lowest)
        || __builtin_sub_overflow(static_cast<long long>(frame.GetNumberOfComponents()), first, &end))
        return;
    // Serves both maps. The keys are int while the bounds are long long, so ranges wholly outside
    // int are turned away before anything is narrowed.
    auto visit = [&](auto& rules, auto apply) {
        if (lowest > INT_MAX || end <= INT_MIN)
            return;
        // The lower bound is raised to INT_MIN before the cast. Within the loop first + k lies
        // between 0 and the component count, so the sum cannot overflow.
        for (auto rule = rules.lower_bound(int(std::max<long long>(lowest, INT_MIN)));
             rule != rules.end() && rule->first < end; ++rule)
            apply(int(first + rule->first), rule->second);
    };
    // Components are named with the "TS:" prefix of typed scalars, which the tag's value does not
    // carry; characters beyond Latin-1 do not survive the conversion.
    visit(m_componentNames, [&](int index, const QString& value) {
        frame.RenameComponent(index, "TS:" + value.toLatin1().toStdString());
    });
    visit(m_componentScales,
          [&](int index, const Mv::LinearScale& scale) { frame.SetComponentScale(index, scale); });
}

void TagReader::ApplyString(const std::string& name, const QString& value)
{
    const AttributeTagPlace place = PlaceOfAttributeTag(name, false, m_buffer.GetNumberOfFrames());
    if (!place.kept)
        return;
    // Names with a dot are attributes whatever they say.
    const bool dotted = name.find('.') != std::string::npos;
    if (!dotted && name == "Frame_RGB_MATRIX") {
        // Text that is no number converts to 0 and fails the range test. The tag is consumed
        // either way and does not become an attribute of that name.
        const long long n = value.trimmed().toLongLong();
        if (n >= 1 && n <= m_buffer.GetNumberOfFrames())
            SetText(m_buffer, Attr::rgbFrame, QStringLiteral("1"));
        return;
    }
    // Has to come before the frame handling and use the full name: in a file of two frames
    // "ComponentName1" would otherwise be stored as an attribute of frame 1, although its number
    // means a component.
    if (!dotted && StartsWith(name, "Component")) {
        ApplyComponentRule(name, value);
        return;
    }
    if (place.frame < 0) {
        SetText(m_buffer, place.name, value);
        return;
    }
    // PlaceOfAttributeTag gives only frame numbers below the buffer's frame count, so this index
    // is valid.
    I_Frame* frame = m_buffer.GetFrame(unsigned(place.frame));
    const std::optional<ScaleAxis> axis = FrameScaleAxis(place.name);
    if (!axis) {
        SetText(*frame, place.name, value);
        return;
    }
    std::optional<ScaleOfText>& last = m_lastFrameScale[*axis];
    // The text is parsed only when it differs from the last one of this axis, so a file whose
    // frames share a scale parses it once per axis.
    if (!last || last->text != value) {
        Mv::LinearScale scale = ScaleForm::DefaultPixelScale();
        ScaleForm::ApplyText(value, scale);
        last = ScaleOfText{value, scale};
    }
    SetAxisScale(*frame, *axis, last->scale);
    // The scale is set at once, but an axis tag read earlier is applied only in Finish; without
    // the mark it would overwrite this one.
    m_ownAxisScale[*axis].Mark(unsigned(place.frame), m_buffer.GetNumberOfFrames());
}

QString AttributeInMessage(const std::string& name, int frame)
{
    const QString quoted = QuotedName(QString::fromUtf8(name));
    return frame < 0 ? QStringLiteral("the buffer attribute ") + quoted
                     : QStringLiteral("the attribute %1 of frame %2").arg(quoted).arg(frame);
}

} // namespace

// Makes control characters visible so that a message stays on one line: a tab becomes \t and the
// code 1 becomes \x01. Backslashes are doubled, which tells a backslash followed by "n" from a
// real line break.
QString QuotedName(const QString& name)
{
    QString quoted(QLatin1Char('"'));
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        if (code == '\\')
            quoted += QStringLiteral("\\\\");
        else if (code == '\t')
            quoted += QStringLiteral("\\t");
        else if (code == '\n')
            quoted += QStringLiteral("\\n");
        else if (code == '\r')
            quoted += QStringLiteral("\\r");
        else if (code < 0x20 || (code >= 0x7f && code < 0xa0))
            quoted += QStringLiteral("\\x%1").arg(unsigned(code), 2, 16, QLatin1Char('0'));
        else
            quoted += c;
    }
    return quoted + QLatin1Char('"');
}

AttributeTagPlace PlaceOfAttributeTag(const std::string& storedName, bool arrayTag, unsigned frameCount)
{
    AttributeTagPlace place;
    // The place returned early is not marked as kept, and callers must test that before they use
    // its frame or name.
    if (storedName.empty())
        return place;
    std::string stripped;
    int frame = -1;
    // When no frame index and name can be taken from the stored name, a text tag is dropped, while
    // an array tag goes on with frame -1 and lands in the buffer under its full name.
    if (!Attributes::GetFrameIndexAndName(storedName, stripped, frame) && !arrayTag)
        return place;
    place.kept = true;
    // A number past the file's frames names no frame: the name is the buffer's as it stands.
    const bool inFrames = frame >= 0 && unsigned(frame) < frameCount;
    // In a file of 3 frames the index 2 gives frame 2 and the stripped name, whereas the index 3
    // gives the buffer and the whole name, digits included.
    place.frame = inFrames ? frame : -1;
    place.name = inFrames ? stripped : storedName;
    return place;
}

std::optional<ScaleAxis> FrameScaleAxis(const std::string& name)
{
    // The letters must stand in the order of the ScaleAxis values, because the position of the
    // letter found is cast to that type.
    static const char axes[] = "XYZI";
    // Eleven characters are the ten of "FrameScale" and one axis letter. The frame number must
    // already be stripped, as it is in the name of an AttributeTagPlace.
    if (name.size() != 11 || !StartsWith(name, "FrameScale"))
        return std::nullopt;
    // strchr also finds the terminating NUL, so a name ending in a NUL character would give a
    // position past the four letters; testing *letter rules that out.
    const char* letter = std::strchr(axes, name.back());
    return letter && *letter ? std::optional<ScaleAxis>(ScaleAxis(letter - axes)) : std::nullopt;
}

// The table is built once and shared by reference. ReservedWhy reports the first row that applies,
// so the order of rows decides which reason a user sees.
const std::vector<ReservedAttributeName>& ReservedAttributeNames()
{
    using R = ReservedAttributeName;
    using W = R::When;
    // Each reader is one bit, so a row can name several; Reserves shifts the reader of the file in
    // the same way to test it.
    constexpr unsigned buffers = 1u << unsigned(TagListReader::Buffers);
    constexpr unsigned older = 1u << unsigned(TagListReader::OlderBuffers);
    constexpr unsigned objects = 1u << unsigned(TagListReader::Objects);
    constexpr unsigned any = R::Texts | R::Arrays;
    constexpr unsigned both = R::OfBuffer | R::OfFrame;
    static const char* const components = "the readers take a text whose name begins with \"Component\" as an "
                                          "instruction for the frames' components";
    static const char* const rgb = "the readers take it as the number of an RGB frame";
    static const char* const provenance = "a read removes it: it names the set or file that a buffer was read from";
    static const char* const times = "a read turns it into the acquisition times of the frames and removes it";
    static const char* const replaceByZero = "a read masks the pixels of that value and removes it";
    // A name may have several rows when readers treat it differently. The reason ends up inside
    // "Can't export ... to ...: reason." and is decoded as Latin-1, so it needs no full stop and
    // no characters beyond that set.
    static const std::vector<ReservedAttributeName> names = {
        {"Component", true, false, R::OfBuffer, R::Texts, buffers | older, W::Always, components, true},
        {"Component", true, false, R::OfBuffer, R::Texts, objects, W::UnlessComponentKey,
         "the set library's reader keeps of the texts whose names begin with \"Component\" only "
         "\"ComponentName\" and \"ComponentScale\" followed by a number"},
        {"Frame_RGB_MATRIX", false, false, R::OfBuffer, R::Texts, buffers | older, W::Always, rgb},
        {"Frame_RGB_MATRIX", false, true, both, R::Texts, objects, W::Always,
         "the set library's reader takes it as the number of an RGB frame", true},
        {"SourceFileExp", false, false, R::OfBuffer, any, buffers | objects, W::CallersProvenance, provenance},
        {"SourceSet", false, false, R::OfBuffer, any, buffers | objects, W::CallersProvenance, provenance},
        {"SourceSetIndex", false, false, R::OfBuffer, any, buffers | objects, W::CallersProvenance, provenance},
        {"LoadSet", false, false, R::OfBuffer, any, buffers | older | objects, W::CallersProvenance, provenance},
        {"LoadSetIndex", false, false, R::OfBuffer, any, buffers | older | objects, W::CallersProvenance, provenance},
        {"LoadSetType", false, false, R::OfBuffer, any, buffers | older | objects, W::CallersProvenance, provenance},
        {"ExpPathValue_", true, false, R::OfBuffer, any, buffers | older, W::CallersPathValue,
         "a read takes the path values from the path of the file, which gives no such value"},
        {"ExpPathValue_", true, false, R::OfBuffer, any, objects, W::CallersProvenance, provenance},
        {"FrameTimes", false, false, R::OfBuffer, any, buffers, W::Always, times},
        {"FrameTimes", false, false, R::OfBuffer, any, objects, W::NotEmpty, times},
        {"PivDt", false, false, R::OfBuffer, any, buffers, W::Always, times},
        {"PivDt", false, false, R::OfBuffer, any, objects, W::NotEmpty, times},
        {"AcqTime", false, false, R::OfFrame, any, buffers | objects, W::InFirstFrames,
         "a read of the first 32 frames turns it into the array \"Acq.Time\" and removes it"},
        {"Acq.Time", false, false, R::OfFrame, R::Texts, buffers | objects, W::InFirstFrames,
         "a read of the first 32 frames turns the text into an array of its number"},
        {"AcqTimeSeries", false, false, R::OfFrame, R::Texts, objects, W::EmptyInFirstFrames,
         "a read of the first 32 frames sets an empty one"},
        {"Title", false, false, R::OfFrame, any, buffers | objects, W::BesidePreferredDisplayMode,
         "beside the buffer attribute \"PreferredDisplayMode\" a read moves it to \"_Title\""},
        {"COMPONENT_INDEX", false, false, both, any, buffers, W::Always,
         "the buffer import keeps it for itself while it reads a file and removes it", true},
        {"DisplayReplaceByZero", false, false, both, any, buffers | objects, W::UnlessReplaceByZeroKept,
         replaceByZero},
        {"Overlay", false, false, both, R::Texts, older, W::WithComma,
         "a read of the older files turns its commas into blanks"},
        {"LoadFile", false, false, R::OfBuffer, any, buffers | older | objects, W::CallersReadMade,
         "a read sets it to the path of the file read"},
        {"_Header_PackType", false, false, R::OfBuffer, any, buffers | older | objects, W::CallersReadMade,
         "a read sets it to the pack type of the file"},
        {"_Header_MinimalVersion", false, false, R::OfBuffer, any, buffers | objects, W::CallersReadMade,
         "a read sets it to the version that the header of the file names"},
        {"_Header_FrameTable", false, false, R::OfBuffer, any, buffers, W::CallersReadMade,
         "a read sets it to the mark of a file in the plane-table layout"},
    };
    return names;
}

namespace {

// A row applies only if reader, owner, kind of tag and name all match; its condition is asked last
// and may depend on the text and on what the file is known to keep.
bool Reserves(const ReservedAttributeName& row, const std::string& name, int frame, AttributeTagKind kind,
              const QString& text, const AttributeTagFile& file)
{
    using R = ReservedAttributeName;
    using W = R::When;
    constexpr unsigned readersOfIM7 = (1u << unsigned(TagListReader::Buffers)) | (1u << unsigned(TagListReader::Objects));
    const unsigned reader = 1u << unsigned(file.reader);
    // A row marked for every reader also counts for the other of these two readers, but not for
    // that of the older files: "COMPONENT_INDEX" lists Buffers alone and is refused for Objects as
    // well.
    const bool readByTheOther = row.ofEveryReader && (reader & readersOfIM7) && (row.readers & readersOfIM7);
    if (!(row.readers & reader || readByTheOther)
        || !(row.scope & (frame < 0 ? R::OfBuffer : R::OfFrame))
        || !(row.kinds & (kind == AttributeTagKind::Text ? R::Texts : R::Arrays)))
        return false;
    std::string compared = name;
    // Such rows compare the name without its frame number. For a frame attribute the number is
    // appended first, so that the split sees the name as it is stored; the index found is not
    // needed.
    if (row.stem) {
        int index = -1;
        Attributes::GetFrameIndexAndName(frame < 0 ? name : name + std::to_string(frame), compared, index);
    }
    if (row.prefix ? !StartsWith(compared, row.name) : compared != row.name)
        return false;
    const bool isText = kind == AttributeTagKind::Text;
    // The limit of 32 is the one the reasons in the table mention: frame 31 is affected, while
    // frame 32 and the buffer (-1) are not.
    const bool firstFrames = frame >= 0 && frame < 32;
    switch (row.when) {
    case W::Always:
        return true;
    case W::InFirstFrames:
        return firstFrames;
    case W::BesidePreferredDisplayMode:
        return file.preferredDisplayMode;
    case W::WithComma:
        return isText && text.contains(QLatin1Char(','));
    // An array counts as not empty whatever it holds, since only texts are tested for content.
    case W::NotEmpty:
        return !isText || !text.isEmpty();
    case W::EmptyInFirstFrames:
        return firstFrames && isText && text.isEmpty();
    // Strips the trailing digits as ApplyComponentRule does, so that "ComponentName3" passes and
    // "ComponentColour3" is reserved.
    case W::UnlessComponentKey: {
        std::size_t digits = name.size();
        while (digits > 0 && IsDigit(name[digits - 1]))
            --digits;
        const std::string key = name.substr(0, digits);
        return key != "ComponentName" && key != "ComponentScale";
    }
    case W::CallersProvenance:
        return file.callersProvenance;
    case W::CallersPathValue: {
        if (!file.callersProvenance)
            return false;
        const auto given = file.pathValues.find(name);
        // Only a text equal to the value that the path gives comes back unchanged; an array,
        // another text or a name the path does not give is refused.
        return !isText || given == file.pathValues.end() || given->second != text;
    }
    case W::UnlessReplaceByZeroKept:
        return !(frame < 0 ? file.replaceByZeroKept : file.frameReplaceByZeroKept);
    case W::CallersReadMade: {
        if (!file.callersProvenance)
            return false;
        const auto made = file.readMade.find(name);
        // Names that the read does not make are left alone, and so is a text equal to what the
        // read would set, because overwriting it changes nothing.
        return made != file.readMade.end() && (!isText || made->second != text);
    }
    }
    return false;
}

} // namespace

QString AttributeLeftOutRefusal(const std::string& name, int frame, const QString& format, const QString& why)
{
    // The three-argument form of arg() fills all places in one pass, so a percent sign in an
    // attribute name is not taken for a place marker.
    return QStringLiteral("Can't export %1 to %2: %3.").arg(AttributeInMessage(name, frame), format, why);
}

namespace {

// Why the readers would not give back an attribute at the place that its stored name reaches: a
// row of the reserved names, or the system attribute that the writers stamp over it; empty when
// they would.
QString ReservedWhy(const std::string& name, int frame, AttributeTagKind kind, const QString& text,
                    const AttributeTagFile& file)
{
    for (const ReservedAttributeName& row : ReservedAttributeNames()) {
        if (!Reserves(row, name, frame, kind, text, file))
            continue;
        // The value that a read would set is added to the reason. at() cannot throw here, because
        // Reserves accepts such a row only after finding the name in readMade.
        if (row.when == ReservedAttributeName::When::CallersReadMade)
            return QStringLiteral("%1, %2").arg(QString::fromLatin1(row.why), QuotedName(file.readMade.at(name)));
        return QString::fromLatin1(row.why);
    }
    // The writers of these files stamp the system attributes last, over a tag of the same name.
    const std::string stored = frame < 0 ? name : name + std::to_string(frame);
    // The comparison uses the stored name, so a frame attribute can collide through its number:
    // "X" of frame 1 is stored as "X1" and meets a system attribute "X1". A text equal to the
    // stamped value passes, an array does not.
    if (file.reader != TagListReader::OlderBuffers)
        for (const auto& [systemName, value] : SetApi::SystemAttributes::Get())
            if (systemName.toLatin1().toStdString() == stored && (kind == AttributeTagKind::Array || value != text))
                return QStringLiteral("the writer stamps the system attribute \"%1\" over it").arg(systemName);
    return {};
}

QString FramesText(unsigned count)
{
    return count == 1 ? QStringLiteral("1 frame") : QStringLiteral("%1 frames").arg(count);
}

} // namespace

// Plays the reading through in advance: the name must first survive as a tag name, then lead back
// to the same owner and name, and finally not be one that readers treat specially. An empty result
// means that none of these checks objects.
QString AttributeTagRefusal(const std::string& name, int frame, AttributeTagKind kind, const QString& text,
                            const AttributeTagFile& file)
{
    if (kind == AttributeTagKind::None)
        return {};
    auto refused = [&](const QString& why) { return AttributeLeftOutRefusal(name, frame, file.format, why); };
    const bool arrayTag = kind == AttributeTagKind::Array;
    if (name.empty())
        return refused(QStringLiteral("a reader drops a tag without a name"));
    if (name.find('\0') != std::string::npos)
        return refused(QStringLiteral("a reader ends a name at its first NUL"));
    // Array tags end their name with a NUL instead, so "=" is harmless in them.
    if (!arrayTag && name.find('=') != std::string::npos)
        return refused(QStringLiteral("a reader splits a text tag at its first \"=\", which would end the name"));
    const std::string stored = frame < 0 ? name : name + std::to_string(frame);
    const AttributeTagPlace place = PlaceOfAttributeTag(stored, arrayTag, file.frameCount);
    // Only text tags of a frame are read as scales, just as in ApplyString, so arrays and buffer
    // attributes are not asked.
    const std::optional<ScaleAxis> axis =
        place.kept && place.frame >= 0 && !arrayTag ? FrameScaleAxis(place.name) : std::nullopt;
    // A buffer attribute "Gain1" shows the trap: in a file of one frame it returns as itself, but
    // with two frames it comes back as "Gain" of frame 1.
    if (!place.kept || place.frame != frame || place.name != name || axis) {
        static const char* const axes[Axes] = {"x", "y", "z", "intensity"};
        QString back;
        if (!place.kept) {
            back = QStringLiteral("a name that a reader drops");
        } else if (axis) {
            back = QStringLiteral("the name under which the file holds the %1 scale of frame %2")
                       .arg(QLatin1String(axes[*axis]))
                       .arg(place.frame);
        } else if (const QString there = ReservedWhy(place.name, place.frame, kind, text, file); !there.isEmpty()) {
            // The place it reaches gives nothing back either: say why rather than name it as read.
            back = QStringLiteral("which names %1 in a file of %2, and as that %3")
                       .arg(AttributeInMessage(place.name, place.frame), FramesText(file.frameCount), there);
        } else {
            back = QStringLiteral("which a file of %1 reads back as %2")
                       .arg(FramesText(file.frameCount), AttributeInMessage(place.name, place.frame));
        }
        return refused(QStringLiteral("it is stored as %1, %2").arg(QuotedName(QString::fromUtf8(stored)), back));
    }
    // Asked only once the name is known to return to its own place; for a name that lands
    // elsewhere the branch above has asked about that other place.
    if (const QString why = ReservedWhy(name, frame, kind, text, file); !why.isEmpty())
        return refused(why);
    return {};
}

// Returns true at the end of the list or of the file, and also when memory runs out; false means a
// type outside the known range. A list cut off inside a tag throws instead.
bool WalkTagList(FileSource& source, const TagVisitor& visit)
{
    // One block serves every tag: it grows to the longest one.
    std::vector<char> data;
    for (;;) {
        TagHead head;
        const std::size_t headBytes = source.ReadSome(&head, sizeof head);
        // The list may end with the file, but never inside a tag: that file was cut short.
        if (headBytes == 0)
            return true;
        if (headBytes != sizeof head)
            RTE_THROW(RTE::Exception, QStringLiteral("Extended header: tag head cut short."));
        // As an unsigned number a negative type becomes very large, so one comparison rejects both
        // ends of the range.
        if (std::uint32_t(head.Type) > std::uint32_t(TagLast))
            return false;
        // Tags without data are not passed to the visitor, which is why OwnTagGivesBack counts an
        // empty text as lost.
        if (head.Length > 0) {
            // The length comes from the file, so it is checked against the remaining bytes before
            // the allocation; a damaged length then throws instead of asking for a huge block.
            const std::uint64_t remaining = source.Remaining();
            if (remaining == 0)
                RTE_THROW(RTE::Exception, QStringLiteral("Extended header: no tag data."));
            if (std::uint64_t(head.Length) > remaining)
                RTE_THROW(RTE::Exception, QStringLiteral("Extended header: tag data cut short."));
            try {
                data.resize(std::size_t(head.Length));
            } catch (const std::bad_alloc&) {
                // The tags visited so far stay in force, and the result true lets the caller
                // finish with them without reporting a tag error.
                std::fputs("Warning: Out of memory during loading of extended header\n", stdout);
                return true;
            }
            if (source.ReadSome(data.data(), data.size()) != data.size())
                RTE_THROW(RTE::Exception, QStringLiteral("Extended header: tag data cut short."));
            // The block is reused for the next tag, so a visitor must copy what it wants to keep.
            visit(head.Type, data);
        }
        if (head.Type == TagEnd)
            return true;
    }
}

TextTagData TextTags(const std::string& name, const QString& value)
{
    // The Latin-1 form ends at the first NUL and holds "?" for a character beyond Latin-1;
    // when either changes the value, the UTF-8 form follows.
    TextTagData tags;
    tags.latin1.reserve(name.size() + 1 + std::size_t(value.size()));
    tags.latin1.append(name).push_back('=');
    bool whole = true;
    // Runs over UTF-16 units, so a character outside the basic plane leaves two "?" in the Latin-1
    // form.
    for (const QChar c : value) {
        if (c.unicode() == 0) {
            whole = false;
            break;
        }
        // Once false it stays false: a single character beyond Latin-1 is enough to call for the
        // UTF-8 form.
        whole = whole && c.unicode() <= 0xFF;
        tags.latin1.push_back(c.unicode() <= 0xFF ? char(c.unicode()) : '?');
    }
    // The UTF-8 form has to come second in the file: TagReader sets the attribute for both tags,
    // and the later one replaces the shortened or altered text.
    if (!whole)
        tags.utf8 = name + "=" + value.toUtf8().toStdString();
    return tags;
}

std::string OwnTagData(std::int32_t type, const QString& value)
{
    return (type == TagComment ? value.toLatin1() : value.toUtf8()).toStdString();
}

bool OwnTagGivesBack(std::int32_t type, const QString& value)
{
    // An empty text would make a tag without data, which the walk skips, and TagText would cut the
    // text at its first NUL.
    if (value.isEmpty() || value.contains(QChar(0)))
        return false;
    // Only the comment can lose characters to Latin-1, so it is converted there and back and
    // compared; time and date are stored as UTF-8.
    return type != TagComment || QString::fromLatin1(value.toLatin1()) == value;
}

// Looks at the name alone. TagReader sets these three on the buffer, so the question makes sense
// only for buffer attributes, not for a frame's attribute of the same name.
bool IsOwnTagAttribute(const std::string& name)
{
    const std::string& comment = Attr::comment;
    const std::string& date = Attr::date;
    const std::string& time = Attr::time;
    return name == comment || name == date || name == time;
}

QString OwnTagAttributeRefusal(const std::string& name, bool text, const QString& format)
{
    // Texts are not judged here; whether their value survives is the question OwnTagGivesBack
    // answers.
    if (text)
        return {};
    return AttributeLeftOutRefusal(name, -1, format,
                                   QStringLiteral("the file holds it as a text in a place of its own"));
}

std::string TagText(const std::vector<char>& data)
{
    // The data need not end with a NUL; strnlen stops at the first one or at the end of the block.
    return std::string(data.data(), ::strnlen(data.data(), data.size()));
}

std::optional<std::pair<std::string, QString>> SplitStringTag(std::int32_t type, const std::vector<char>& data)
{
    // The Latin-1 form ends at its first NUL, while the UTF-8 form uses the whole length, so a
    // value with NULs in it comes back complete.
    const std::string_view text(data.data(), type == TagString ? ::strnlen(data.data(), data.size()) : data.size());
    // Splits at the first "=": "a=b=c" gives the name "a" and the value "b=c". A value may
    // therefore contain the sign, but a name may not.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    const std::string_view value = text.substr(equals + 1);
    const auto length = qsizetype(value.size());
    return std::pair(std::string(text.substr(0, equals)), type == TagString ? QString::fromLatin1(value.data(), length)
                                                                            : QString::fromUtf8(value.data(), length));
}

std::optional<ArrayTag> DecodeArrayTag(std::int32_t type, const std::vector<char>& data)
{
    ArrayTag array;
    const std::size_t nameLength = ::strnlen(data.data(), data.size());
    // Without a NUL inside the data there is no end of the name, and so no telling where the
    // elements begin.
    if (nameLength == data.size())
        return std::nullopt;
    array.name.assign(data.data(), nameLength);
    // The elements start at a multiple of four past the name and its NUL, with at least one more
    // byte between: a name of 2 characters gives 4, while names of 3 to 6 characters give 8.
    std::size_t start = 4 * ((nameLength + 1) / 4 + 1);
    switch (type) {
    case TagIntArray:
    case TagIntArray2D:
        array.elementType = DT_INT32;
        break;
    case TagWordArray:
    case TagWordArray2D:
        array.elementType = DT_WORD;
        break;
    case TagDoubleArray:
    case TagDoubleArray2D:
        array.elementType = DT_DOUBLE;
        break;
    default:
        array.elementType = DT_FLOAT;
        break;
    }
    const std::size_t elementSize = GetDataTypeSize(array.elementType);
    // Must come before the subtraction below, which would wrap around to a huge unsigned count if
    // the data ended before the elements.
    if (start > data.size())
        return std::nullopt;
    // Without stored sizes the count follows from the bytes left; a remainder shorter than one
    // element is ignored.
    array.width = (data.size() - start) / elementSize;
    array.height = 1;
    // Relies on the numbering of the tags: the two-dimensional types have to follow all the
    // one-dimensional ones.
    if (type >= TagFloatArray2D) {
        if (start + 8 > data.size())
            return std::nullopt;
        std::int32_t sizes[2];
        // Copied out because nothing guarantees that this place in a char block is aligned for
        // 32-bit numbers.
        std::memcpy(sizes, data.data() + start, sizeof sizes);
        start += 8;
        // The sizes come from the file. Multiplied as 64-bit numbers two positive int values
        // cannot overflow, and the product must not exceed the elements really present; surplus
        // bytes are tolerated.
        if (sizes[0] <= 0 || sizes[1] <= 0
            || std::uint64_t(sizes[0]) * std::uint64_t(sizes[1]) > (data.size() - start) / elementSize)
            return std::nullopt;
        array.width = std::size_t(sizes[0]);
        array.height = std::size_t(sizes[1]);
    }
    if (array.width == 0)
        return std::nullopt;
    // Points into the caller's data and is valid only while that block is unchanged. The place may
    // not be aligned for double, so the elements should be copied as bytes, as ApplyArray does.
    array.values = data.data() + start;
    return array;
}

void ReadExtendedHeader(FileSource& source, I_Buffer& buffer)
{
    TagReader reader(buffer);
    if (!WalkTagList(source, [&](std::int32_t type, const std::vector<char>& data) { reader.Apply(type, data); }))
        std::fputs("Warning: Tag error in extended header\n", stdout);
    // Also runs after a tag error, so the scales and component rules read up to there still reach
    // the frames. When the walk throws, this is skipped and the buffer keeps only what Apply had
    // already stored in it.
    reader.Finish();
}

} // namespace BufferApi::IM7
