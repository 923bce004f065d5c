/*
 * Writes a buffer as an IM7 or VC7 file, or throws an RTE::Exception that says why it can't.
 * WriteBufferIM7 hands over to Writer, which analyses frame 0 and the frames like it, runs the
 * refusals before the first byte goes out, then writes header, pixel or vector data, the tagged
 * extended header, masks and typed scalars. The position of a section after the header goes into
 * m_table as the section starts, and that table is written last, so nothing may follow it. The
 * refusal functions, WriteSingleDataBlock and WriteExtendedHeader also take the older formats
 * through their parameters.
 */
#include "Stratum/Buffer2File.IM7/BufferIM7Writer.h"

#include "Stratum/Buffer2File.DEZ/OldNoRixFormats.h"
#include "Stratum/Buffer2File.IM7/ExtendedHeader.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Keel/I_Compression.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/PluginFactory.h"
#include "Keel/SystemAttributes.h"
#include "Stratum/I_Attribute.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameRGB32.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_FrameVector3C.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/ScaleForm.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace BufferApi {

namespace {

using namespace IM7;

// Marks a frame component or buffer attribute as a typed scalar. The file stores the name without
// it, see StoredName, so a component lacking the prefix could not be told from one that has it;
// TypedScalarNameRefusal turns such components away.
const std::string TypedScalarPrefix = "TS:";
const std::string IsValidName = "TS:isValid";
const std::string PeakRatioName = "TS:Peak ratio";

// compare() limits the length to what the text has, so a text shorter than the prefix simply
// compares unequal.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// "TS:isValid" is stored as "isValid", and a name without the prefix stays as it is. A bare "TS:"
// gives an empty name, which ValidateBufferForIM7 refuses.
std::string StoredName(const std::string& name)
{
    return StartsWith(name, TypedScalarPrefix) ? name.substr(TypedScalarPrefix.size()) : name;
}

// AnalyseBufferForIM7 gives images negative formats, and VectorFormatOf gives vectors 1 to 6, so
// the sign alone tells them apart.
bool IsVectorFormat(int format)
{
    return format > 0;
}

// Vectors go out as floats, and -3 and -5 are the float and double images. EffectivePackType uses
// this to keep such data away from the pack types meant for integers.
bool IsFloatingFormat(int format)
{
    return IsVectorFormat(format) || format == -3 || format == -5;
}

// A negative position becomes 0; the cast alone would wrap it to a huge unsigned offset in the
// tables.
std::uint64_t Position(FILE* file)
{
    return std::uint64_t(std::max<std::int64_t>(RTE::FileSystem::GetPosition(file), 0));
}

const QString DataWriteFailure = QStringLiteral("Can't write data to IM7 file.");

void Put(FILE* file, const void* data, std::size_t bytes)
{
    RTE::FileSystem::Write(file, data, bytes, DataWriteFailure);
}

// The four bytes go out in the machine's own order, as do the structures and tables written
// elsewhere here.
void PutI32(FILE* file, std::int32_t value)
{
    Put(file, &value, sizeof value);
}

// A tag is its type, the byte count of its data and the data. Empty data still gives a head with
// the count 0, which is how the end tag of the extended header is written.
void PutTag(FILE* file, std::int32_t type, const std::string& data)
{
    const TagHead head{type, std::int32_t(data.size())};
    Put(file, &head, sizeof head);
    Put(file, data.data(), data.size());
}

// The count leaves out the closing NUL that is written all the same: "isValid" gives the count 7
// followed by 8 bytes.
void PutSectionName(FILE* file, const std::string& name)
{
    PutI32(file, std::int32_t(name.size()));
    Put(file, name.c_str(), name.size() + 1);
}

// Buffer format and element bytes of a vector frame kind.
struct VectorFormat
{
    // Goes into the header's BufferFormat; positive for vectors.
    int format;
    // Bytes of one vector over all its float slots, so a quarter of it is the number of slots that
    // GatherVectorSlots fills.
    unsigned bytes;
};

// Several choices take one float for the active choice, four choices of two or three components,
// and one float for a peak ratio if present. Three components give 1 + 4 * 3 = 13 floats, or 52
// bytes, and 56 with the peak ratio; two components give 9 floats, or 36 bytes, and 40 with it.
// Four choices are counted whatever the frame has, since ChoiceCountRefusal lets only one or four
// through.
VectorFormat VectorFormatOf(const I_FrameVector& frame)
{
    const bool three = dynamic_cast<const I_FrameVector3C*>(&frame) != nullptr;
    if (frame.GetNumberOfChoices() <= 1)
        return three ? VectorFormat{4, 12} : VectorFormat{2, 8};
    const bool peak = frame.GetComponentIndex(PeakRatioName) >= 0;
    if (three)
        return peak ? VectorFormat{5, 56} : VectorFormat{6, 52};
    return peak ? VectorFormat{3, 40} : VectorFormat{1, 36};
}

// Compares frames quickly while analysing: only the number counts here. Two frames with equally
// many but differently named components pass, and TypedScalarNameRefusal finds them by name.
unsigned DeletableComponents(const I_Frame& frame)
{
    unsigned count = 0;
    for (unsigned c = 0; c < frame.GetNumberOfComponents(); ++c)
        if (frame.IsComponentDeletable(int(c)))
            ++count;
    return count;
}

// The narrower classes are asked first, so that a frame which is also of the wider class gets the
// more exact name. FramesLeftOut compares these texts to tell two kinds apart, so two kinds must
// not share one.
QString KindName(const I_Frame& frame)
{
    if (dynamic_cast<const I_FrameRGB32*>(&frame))
        return QStringLiteral("RGB image");
    if (dynamic_cast<const I_FrameImage*>(&frame))
        return QStringLiteral("image");
    if (dynamic_cast<const I_FrameVector3C*>(&frame))
        return QStringLiteral("three-component vector field");
    if (dynamic_cast<const I_FrameVector*>(&frame))
        return QStringLiteral("two-component vector field");
    return QStringLiteral("frame of another kind");
}

// For messages only. Types not listed fall to the last name, so a new element type needs its own
// case to be reported rightly.
QString ElementTypeName(E_DataType type)
{
    switch (type) {
    case DT_BYTE:
        return QStringLiteral("unsigned char");
    case DT_RGB:
        return QStringLiteral("RGB quad");
    case DT_DOUBLE:
        return QStringLiteral("double");
    case DT_FLOAT:
        return QStringLiteral("float");
    case DT_INT32:
        return QStringLiteral("int");
    case DT_UINT32:
        return QStringLiteral("unsigned int");
    case DT_WORD:
        return QStringLiteral("unsigned short");
    default:
        return QStringLiteral("bool");
    }
}

QString SizeText(const I_Frame& frame)
{
    return QStringLiteral("%1 x %2 x %3").arg(frame.GetSizeX()).arg(frame.GetSizeY()).arg(frame.GetSizeZ());
}

// The element types a record can take, either as they are or turned into unsigned short.
// IsPlaneScalarType is the narrower set of those kept as they are; unsigned char and unsigned int
// make up the difference.
bool IsTypedScalarType(E_DataType type)
{
    return type == DT_BYTE || type == DT_DOUBLE || type == DT_FLOAT || type == DT_INT32 || type == DT_UINT32
        || type == DT_WORD;
}

// Types whose plane memory is copied to the file unchanged. Array attributes and the per-plane
// records of the plane table accept just these, because neither converts values.
bool IsPlaneScalarType(E_DataType type)
{
    return type == DT_DOUBLE || type == DT_FLOAT || type == DT_INT32 || type == DT_WORD;
}

// Takes the deletable components of a storable type, whatever their names; the prefix is checked
// in TypedScalarNameRefusal. The order of the components becomes the order of the records, on
// which the indices of ReadBackIndex depend.
std::vector<std::string> TypedScalarComponents(const I_Frame& frame)
{
    std::vector<std::string> names;
    for (unsigned c = 0; c < frame.GetNumberOfComponents(); ++c)
        if (frame.IsComponentDeletable(int(c)) && IsTypedScalarType(frame.GetComponentDataType(int(c))))
            names.push_back(frame.GetComponentName(int(c)));
    return names;
}

// The buffer-wide typed scalars. An attribute without a plane is left out here, which is why the
// callers use GetPlane() without asking again. The pointers belong to the buffer and must not
// outlive it.
std::vector<const I_AttributeVolume*> VolumeScalars(const I_Buffer& buffer)
{
    std::vector<const I_AttributeVolume*> volumes;
    for (const auto& [name, attribute] : buffer.GetAttributes())
        if (StartsWith(name, TypedScalarPrefix))
            if (const auto* volume = dynamic_cast<const I_AttributeVolume*>(attribute); volume && volume->GetPlane())
                volumes.push_back(volume);
    return volumes;
}

// The enabled flags of one-choice vectors travel as the typed scalar isValid, in place of a
// component of that name.
bool FlagsTravelAsIsValid(int format, bool planeTable)
{
    // Formats 2 and 4 are the one-choice vectors, whose float slots have no room for a flag. With
    // several choices the active-choice slot carries it, as 0 for a disabled vector.
    return (format == 2 || format == 4) && !planeTable;
}

// The codes equal the image formats that AnalyseBufferForIM7 gives the same element types.
// Everything else is -4, unsigned short, in step with the two bytes per element that the record
// writers reckon with for such types.
std::int32_t ScalarCode(E_DataType type)
{
    switch (type) {
    case DT_DOUBLE:
        return -5;
    case DT_FLOAT:
        return -3;
    case DT_INT32:
        return -21;
    default:
        return -4;
    }
}

// The elements of a plane of the given type and of the frame's size, or null when it
// is of another kind: such a plane goes element by element.
template <class T>
const T* PlaneElements(const I_PlaneBase* plane, unsigned width, unsigned height)
{
    // Callers index the result as y * width + x, which holds only when type, width and height all
    // match. The const_cast is there because GetData() is not const; the elements are handed on as
    // const.
    if (!plane || plane->GetDataType() != GetDataType<T>() || plane->GetWidth() != width
        || plane->GetHeight() != height)
        return nullptr;
    return static_cast<const T*>(const_cast<I_PlaneBase*>(plane)->GetData());
}

template <class T>
const T* PlaneElements(const I_Frame& frame, const std::string& component, unsigned z)
{
    // A component the frame lacks ends as null like a plane of another kind, so the caller's
    // element-by-element path has to cope with both.
    const int c = frame.GetComponentIndex(component);
    return PlaneElements<T>(c >= 0 ? frame.GetPlane(c, z) : nullptr, frame.GetSizeX(), frame.GetSizeY());
}

// 12.9 becomes 12, -3 becomes 0 and 70000 becomes 65535. The bounds are tested before the cast
// because casting a double outside the target's range is undefined.
std::uint16_t ClampedWord(double value)
{
    return value <= 0.0 ? 0 : value >= 65535.0 ? 65535 : std::uint16_t(value);
}

// Appends the values of a plane in the record's element type; other types become unsigned
// short, whose range TypedScalarValueRefusal has found them in (fractions are cut off).
void AppendPlane(std::vector<std::uint8_t>& out, std::size_t offset, const I_PlaneBase& plane)
{
    const E_DataType type = plane.GetDataType();
    const unsigned width = plane.GetWidth();
    const unsigned height = plane.GetHeight();
    // The caller has sized the output beforehand: the plane overwrites it from offset on, and
    // nothing here makes it grow.
    const std::size_t count = std::size_t(width) * height;
    if (IsPlaneScalarType(type)) {
        std::memcpy(out.data() + offset, const_cast<I_PlaneBase&>(plane).GetData(), count * GetDataTypeSize(type));
        return;
    }
    auto* words = out.data() + offset;
    // The target is a plain byte buffer, so each word is copied in bytewise instead of through a
    // cast pointer, which would break the aliasing rules.
    auto store = [&](std::size_t i, std::uint16_t word) { std::memcpy(words + 2 * i, &word, 2); };
    if (const auto* bytes = PlaneElements<unsigned char>(&plane, width, height)) {
        for (std::size_t i = 0; i < count; ++i)
            store(i, bytes[i]);
    } else if (const auto* wide = PlaneElements<unsigned int>(&plane, width, height)) {
        for (std::size_t i = 0; i < count; ++i)
            store(i, std::uint16_t(std::min<unsigned>(wide[i], 65535)));
    } else {
        // The slow path asks the plane for each value, row by row, so the words land in the same
        // order as on the fast paths.
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                store(std::size_t(y) * width + x, ClampedWord(plane.GetValue(x, y)));
    }
}

// The first value of a plane that a record of unsigned short values cannot hold; none for
// the element types that records keep as they are and for unsigned char.
std::optional<double> FirstValueBeyondWords(const I_PlaneBase& plane)
{
    // Works on the same three cases as AppendPlane, so that what passes here is stored there
    // without being clamped. A change to the conversion there needs the same change here.
    const E_DataType type = plane.GetDataType();
    if (IsPlaneScalarType(type) || type == DT_BYTE)
        return std::nullopt;
    const unsigned width = plane.GetWidth();
    const unsigned height = plane.GetHeight();
    if (const auto* wide = PlaneElements<unsigned int>(&plane, width, height)) {
        const unsigned int* end = wide + std::size_t(width) * height;
        const unsigned int* beyond = std::find_if(wide, end, [](unsigned int value) { return value > 65535u; });
        // find_if giving the end means that every element fits; otherwise the first one beyond
        // 65535 is handed back for the message.
        return beyond == end ? std::nullopt : std::optional<double>(*beyond);
    }
    // The condition is negated rather than turned round so that NaN, for which both comparisons
    // are false, counts as beyond the range too. 65535 itself passes and 65535.5 does not.
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            if (const double value = plane.GetValue(x, y); !(value >= 0.0 && value <= 65535.0))
                return value;
    return std::nullopt;
}

std::unique_ptr<RTE::I_Compression> CreateCodec(const char* name)
{
    // The plugin stays owned by its own pointer until the cast has succeeded; only then is it
    // released to the codec pointer. A plugin of another kind is thus deleted as the exception
    // leaves, and a null plugin ends in the same message.
    std::unique_ptr<RTE::I_Plugin> plugin =
        RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr(RTE::I_Compression::Category, name);
    if (auto* codec = dynamic_cast<RTE::I_Compression*>(plugin.get())) {
        plugin.release();
        return std::unique_ptr<RTE::I_Compression>(codec);
    }
    RTE_THROW(RTE::Exception, QStringLiteral("Missing compression plugin ") + QString::fromLatin1(name));
}

// Turns bad_alloc into the exception type that callers of the export expect. The zeros matter:
// WriteFrameScalarRecord leaves the elements of planes it passes over untouched.
std::vector<std::uint8_t> Zeroed(std::size_t bytes, const QString& outOfMemory)
{
    try {
        return std::vector<std::uint8_t>(bytes);
    } catch (const std::bad_alloc&) {
        RTE_THROW(RTE::Exception, outOfMemory);
    }
}

using UnfilledBytes = std::unique_ptr<std::uint8_t[]>;

// A block that is written whole before it is read, so not zero-filled first.
UnfilledBytes AllocateUnfilled(std::size_t bytes, const QString& outOfMemory = QStringLiteral("Out of memory."))
{
    // new without parentheses leaves the bytes unset, which spares a pass over large blocks. The
    // nothrow form gives null on failure, turned here into an RTE::Exception with the caller's
    // text.
    UnfilledBytes block(new (std::nothrow) std::uint8_t[std::max<std::size_t>(bytes, 1)]);
    if (!block)
        RTE_THROW(RTE::Exception, outOfMemory);
    return block;
}

// Masks are kept exactly: a pack type that keeps only a field of each word becomes Zlib.
BufferPackType_t MaskPackType(BufferPackType_t packType)
{
    // Unpacked becomes Zlib as well, so in the plane-table layout the masks are packed even where
    // the image planes are not. The result is written before each mask plane.
    return packType == 0 || IsFixedBits(packType) ? 2 : packType;
}

// Throws for what no tag can hold: an array without a plane or with elements other than the four
// plain types, and any named attribute that is neither array nor text. A nameless attribute of
// another kind passes, and WriteAttributeTag then writes nothing for it.
void CheckAttribute(const I_AttributeBase& attribute, const std::string& tagName)
{
    if (const auto* array = dynamic_cast<const I_AttributePlane*>(&attribute)) {
        const I_PlaneBase* plane = array->GetPlane();
        if (plane && IsPlaneScalarType(plane->GetDataType()))
            return;
    } else if (dynamic_cast<const I_Attribute<QString>*>(&attribute) || tagName.empty()) {
        return;
    }
    RTE_THROW(RTE::Exception, QStringLiteral("Data type of attribute ") + QString::fromLatin1(tagName)
                                  + QStringLiteral(" not allowed for IM7 export."));
}

// Buffer attributes that get no tag of their own: the comment, date and time, and what bears a
// typed scalar's name but arrays, which come back as the arrays they are.
bool SkippedBufferAttribute(const I_AttributeBase& attribute)
{
    // Applies to attributes of the buffer, not of frames. The comment, date and time are written
    // by WriteExtendedHeader itself, and a typed scalar with a plane goes out as a record.
    const std::string& name = attribute.GetName();
    return IM7::IsOwnTagAttribute(name)
        || (StartsWith(name, TypedScalarPrefix) && !dynamic_cast<const I_AttributePlane*>(&attribute));
}

// The tag of an array attribute, by the element type and the rows of its plane, which
// CheckAttribute has let through.
std::int32_t ArrayTagType(const I_PlaneBase& plane)
{
    // Exactly one row makes the short form without sizes. WriteAttributeTag must use the same test
    // for writing the sizes, otherwise tag type and data would disagree.
    const bool row = plane.GetHeight() == 1;
    switch (plane.GetDataType()) {
    case DT_WORD:
        return row ? TagWordArray : TagWordArray2D;
    case DT_FLOAT:
        return row ? TagFloatArray : TagFloatArray2D;
    case DT_INT32:
        return row ? TagIntArray : TagIntArray2D;
    default:
        return row ? TagDoubleArray : TagDoubleArray2D;
    }
}

// What WriteAttributeTag writes for an attribute that CheckAttribute has let through.
IM7::AttributeTagKind WrittenTagKind(const I_AttributeBase& attribute, bool olderForm)
{
    using IM7::AttributeTagKind;
    // AttributeRefusal asks this before anything is written and WriteAttributeTag while writing,
    // so both must come to the same answer for an attribute.
    if (dynamic_cast<const I_Attribute<QString>*>(&attribute))
        return AttributeTagKind::Text;
    const auto* array = dynamic_cast<const I_AttributePlane*>(&attribute);
    const I_PlaneBase* plane = array ? array->GetPlane() : nullptr;
    // The comparison below leans on the order of the tag constants: the double arrays and the
    // arrays of several rows must be numbered from TagDoubleArray upwards, and the one-row float,
    // int and word arrays below it.
    if (!plane || !IsPlaneScalarType(plane->GetDataType()))
        return AttributeTagKind::None;
    // The older files hold neither doubles nor arrays of several rows.
    return olderForm && ArrayTagType(*plane) >= TagDoubleArray ? AttributeTagKind::None : AttributeTagKind::Array;
}

void WriteTextAttributeTag(FILE* file, const std::string& name, const QString& value)
{
    // TextTags decides whether Latin-1 is enough. The Latin-1 tag goes out in any case, and a
    // UTF-8 tag follows it when the text needs one.
    const TextTagData tags = TextTags(name, value);
    PutTag(file, TagString, tags.latin1);
    if (tags.utf8)
        PutTag(file, TagStringUtf8, *tags.utf8);
}

void WriteAttributeTag(const I_AttributeBase& attribute, const std::string& suffix, FILE* file, bool olderForm)
{
    // The suffix tells whose attribute it is: empty for the buffer, the frame number for a frame.
    // "Foo" of frame 3 gets the tag name "Foo3".
    const std::string name = attribute.GetName();
    // Frame attributes always come with a suffix, so one named like the comment or a typed scalar
    // is not skipped here.
    if (suffix.empty() && SkippedBufferAttribute(attribute))
        return;
    const std::string tagName = name + suffix;
    CheckAttribute(attribute, tagName);
    if (const auto* array = dynamic_cast<const I_AttributePlane*>(&attribute)) {
        I_PlaneBase* plane = array->GetPlane();
        const unsigned width = plane->GetWidth();
        const unsigned height = plane->GetHeight();
        // An array that the older form can't hold is passed over without a tag. CheckAttribute has
        // made sure before this that the plane exists.
        if (WrittenTagKind(attribute, olderForm) == IM7::AttributeTagKind::None)
            return;
        const std::int32_t type = ArrayTagType(*plane);
        std::string data = tagName;
        // Pads the name with NULs to a multiple of four, with at least two of them, so the values
        // start aligned within the data: 5 characters take 8 bytes, and 3 characters take 4 * (4 /
        // 4 + 1) = 8 as well.
        data.resize(4 * ((tagName.size() + 1) / 4 + 1), '\0');
        // Width and height stand between name and values when there is not exactly one row. For
        // one row the count follows from the length of the tag.
        if (height != 1) {
            const std::int32_t sizes[2] = {std::int32_t(width), std::int32_t(height)};
            data.append(reinterpret_cast<const char*>(sizes), sizeof sizes);
        }
        data.append(static_cast<const char*>(plane->GetData()),
                    std::size_t(width) * height * GetDataTypeSize(plane->GetDataType()));
        PutTag(file, type, data);
        return;
    }
    if (const auto* text = dynamic_cast<const I_Attribute<QString>*>(&attribute))
        WriteTextAttributeTag(file, tagName, text->Get());
}

// The text of a scale, made again only for a scale that differs from the one before in any bit: the
// frames of a file mostly share their scales.
class ScaleTexts
{
public:
    // The reference points into this object and holds until the next call with another scale.
    const QString& Of(const Mv::LinearScale& scale)
    {
        if (!m_text || !Same(scale, m_scale)) {
            m_scale = scale;
            m_text = ScaleForm::ToText(scale);
        }
        return *m_text;
    }

private:
    static bool Same(const Mv::LinearScale& one, const Mv::LinearScale& other)
    {
        // The numbers are compared by their bits. With == a scale holding NaN would never match
        // itself and its text would be made again for every frame, while 0.0 and -0.0 would count
        // as equal and could share a text that fits only one of them.
        return std::bit_cast<std::uint64_t>(one.getFactor()) == std::bit_cast<std::uint64_t>(other.getFactor())
            && std::bit_cast<std::uint64_t>(one.getOffset()) == std::bit_cast<std::uint64_t>(other.getOffset())
            && one.getUnit() == other.getUnit() && one.getDescription() == other.getDescription();
    }

    // The scale that m_text was made from; without meaning while m_text is empty.
    Mv::LinearScale m_scale;
    std::optional<QString> m_text;
};

// Builds names such as "FrameScaleX0" from the axis letter and the frame number. The caller keeps
// one ScaleTexts per letter, because X and Y scales taken in turn through one cache would throw
// each other's text out.
void WriteFrameScaleTag(FILE* file, char letter, unsigned frame, const Mv::LinearScale& scale, ScaleTexts& texts)
{
    WriteTextAttributeTag(file, "FrameScale" + std::string(1, letter) + std::to_string(frame), texts.Of(scale));
}

QString BufferText(const I_Buffer& buffer, const std::string& name)
{
    // A missing attribute and one that is not a text both give an empty string; callers that must
    // tell these from an empty text ask the buffer themselves.
    const auto* text = dynamic_cast<const I_Attribute<QString>*>(buffer.GetAttribute(name));
    return text ? text->Get() : QString();
}

// The component list that a reader rebuilds for every frame: the components of a new frame of
// the stored kind, the mask when masks are stored, then the frame-bound typed scalars in
// record order. The scale and text sections name components by their place in this list.
std::vector<std::string> ReadBackComponents(int bufferFormat, bool masks, const std::vector<std::string>& records)
{
    std::vector<std::string> names;
    // A throwaway buffer with a frame of one element shows which components a new frame of this
    // kind starts with, so the list need not be kept here by hand. The frame goes with the scratch
    // buffer.
    std::unique_ptr<I_Buffer> scratch(CreateBuffer());
    // Used without a null test, so the format must be one that FindFormat knows; it comes from
    // AnalyseBufferForIM7.
    const FormatInfo* format = FindFormat(bufferFormat);
    I_Frame* frame = nullptr;
    if (!format->vector)
        frame = format->dataType == DT_RGB ? static_cast<I_Frame*>(scratch->CreateRGBFrame(1, 1, 1))
                                           : scratch->CreateImageFrame(1, 1, 1, format->dataType);
    else if (format->vectorComponents == 2)
        frame = scratch->CreateVectorFrame2C(1, 1, 1, format->choices, DT_FLOAT, 1, 1, 1);
    else
        frame = scratch->CreateVectorFrame3C(1, 1, 1, format->choices, DT_FLOAT, 1, 1, 1);
    if (frame)
        for (unsigned c = 0; c < frame->GetNumberOfComponents(); ++c)
            names.push_back(frame->GetComponentName(int(c)));
    // A name keeps its first place. The peak ratio, for instance, may be added for the format and
    // come again among the records; a second entry would shift the indices of everything after it.
    auto add = [&](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    // The order of the next three steps is part of the file's meaning, since the scale and text
    // sections store places in this list: peak ratio, mask, then records.
    if (format->peakRatio)
        add(PeakRatioName);
    if (masks)
        add(I_Frame::COMPONENT_MASK);
    for (const std::string& name : records)
        add(name);
    return names;
}

// One masked frame is enough to have masks stored for all of them; MaskValues fills the frames
// without one with 1.
bool AnyFrameHasMask(const I_Buffer& buffer)
{
    for (unsigned f = 0; f < buffer.GetNumberOfFrames(); ++f)
        if (buffer.GetFrame(f)->HasMask())
            return true;
    return false;
}

// Whether the scale records, which hold Latin-1 texts, give the text back.
bool SurvivesLatin1(const QString& text)
{
    // "µm" comes back unchanged, while a text with an ohm sign does not, since toLatin1() has no
    // place for that character.
    return QString::fromLatin1(text.toLatin1()) == text;
}

// The plane-table layout's refusal of the first typed scalar of frame 0 that some frame holds in
// an element type that its per-plane records do not hold; empty when there is none.
QString PlaneScalarTypeRefusal(const I_Buffer& buffer, unsigned frameCount)
{
    // WriteFrameScalarTable copies the planes raw and labels them with ScalarCode. An unsigned
    // char plane would be labelled as unsigned short with half the bytes, so such types have to be
    // turned away first.
    for (const std::string& name : TypedScalarComponents(*buffer.GetFrame(0)))
        for (unsigned f = 0; f < frameCount; ++f) {
            const I_Frame& frame = *buffer.GetFrame(f);
            const int c = frame.GetComponentIndex(name);
            // TypedScalarNameRefusal refuses a frame that lacks it.
            if (c >= 0 && !IsPlaneScalarType(frame.GetComponentDataType(c)))
                return QStringLiteral("Can't store typed scalar with name ") + QString::fromLatin1(StoredName(name))
                     + QStringLiteral(" because of unsupported data type.");
        }
    return {};
}

// Carries one export from start to end. Write() fills the members in a fixed order, and the other
// methods read them without checking that this has happened. The buffer and the file belong to the
// caller and must stay alive until Write() returns.
class Writer
{
public:
    Writer(const I_Buffer& buffer, FILE* file, int requested, bool planeTable)
        : m_buffer(buffer), m_file(file), m_requested(requested), m_planeTable(planeTable)
    {
    }

    void Write();

private:
    // The index is not checked; callers stay below m_analysis.frameCount, or below the buffer's
    // own count, which is the same once FramesLeftOut has passed.
    I_Frame& Frame(unsigned f) const { return *m_buffer.GetFrame(f); }
    void WritePlaneTable();
    void WriteVectorPlanes(unsigned f, unsigned z, std::vector<std::uint64_t>& table, std::size_t perEntry);
    const std::uint8_t* MaskBytes(unsigned f, unsigned z, I_PlaneBase*& plane) const;
    void MaskValues(unsigned f, unsigned z, std::size_t first, std::size_t count, std::uint8_t* out) const;
    void WriteMasks();
    void WriteTypedScalars();
    void WriteScalarRecords(BufferPackType_t packType);
    void WriteFrameScalarRecord(const std::string& name, BufferPackType_t packType);
    void WriteVolumeRecord(const I_AttributeVolume& volume, BufferPackType_t packType);
    void WriteIsValidRecord(BufferPackType_t packType);
    void WriteFrameScalarTable(BufferPackType_t packType);
    void WriteComponentScales();
    void WriteComponentTexts();
    std::vector<std::string> FrameRecords() const;
    std::int32_t ReadBackIndex(const std::string& name) const;

    const I_Buffer& m_buffer;
    FILE* m_file;
    // The pack type as asked for. It is kept beside m_packType because type 19 appears in the
    // header as another number, and the format version depends on the request.
    int m_requested;
    bool m_planeTable;
    IM7Analysis m_analysis;
    // What EffectivePackType made of the request for this pixel format; this is the value the
    // header names.
    BufferPackType_t m_packType = 0;
    // Pack type for the typed scalars. A request for 19 stays 19 here even where the main data end
    // up unpacked; the single-block layout then sets it back to 0 in WriteTypedScalars.
    BufferPackType_t m_scalarPackType = 0;
    // Whether the enabled flags are written as the record isValid. WriteScalarRecords,
    // FrameRecords and the scale and text sections all have to agree on it.
    bool m_isValid = false;
    // Set before the typed scalars are written, because a stored mask takes a place in the list
    // that ReadBackIndex counts through.
    bool m_masks = false;
    // File positions of the sections. The entries start at 0 and stay so for sections that this
    // file does not have.
    OffsetTable m_table{};
};

void Writer::Write()
{
    // Everything down to the header write only looks at the buffer. A refusal thrown here
    // therefore leaves the file without a single byte from this export.
    m_analysis = AnalyseBufferForIM7(&m_buffer);
    const QString formatName = IsVectorFormat(m_analysis.bufferFormat) ? QStringLiteral("VC7") : QStringLiteral("IM7");
    ValidateBufferForIM7(&m_buffer, m_analysis, m_planeTable, false, formatName);
    // Called apart from ValidateBufferForIM7, which also serves the older form: scales and values
    // of typed scalars matter only where records are written.
    if (const QString refusal = TypedScalarScaleRefusal(&m_buffer, m_analysis, m_planeTable); !refusal.isEmpty())
        RTE_THROW(RTE::Exception, refusal);
    if (const QString refusal = TypedScalarValueRefusal(&m_buffer, m_analysis, m_planeTable, formatName);
        !refusal.isEmpty())
        RTE_THROW(RTE::Exception, refusal);
    const int format = m_analysis.bufferFormat;
    IM7Header header{};
    header.HeaderKind = m_planeTable ? KindPlaneTable : KindSingleBlock;
    header.BufferFormat = std::int16_t(format);
    header.SizeX = std::int32_t(m_analysis.sizeX);
    header.SizeY = std::int32_t(m_analysis.sizeY);
    header.SizeZ = std::int32_t(m_analysis.sizeZ);
    header.FrameCount = std::int32_t(m_analysis.frameCount);
    header.VectorGrid = std::int16_t(m_analysis.gridX);
    header.Flags = FlagOffsetTablePresent;
    // The two extra grid fields are used only when the grids differ. A grid of 4, 4, 4 leaves them
    // 0 with the flag clear, while 4, 4, 2 stores 4 and 2 and sets the flag.
    if (const auto* vector = dynamic_cast<const I_FrameVector*>(&Frame(0))) {
        if (vector->GetGridY() != vector->GetGridX() || vector->GetGridZ() != vector->GetGridX()) {
            header.VectorGridY = std::int16_t(vector->GetGridY());
            header.VectorGridZ = std::int16_t(vector->GetGridZ());
            header.Flags |= FlagVectorGridYZ;
        }
    }
    // The typed scalar isValid is built here on the side: the buffer handed in stays as it is.
    m_isValid = FlagsTravelAsIsValid(format, m_planeTable);
    header.IsValidComponent = m_isValid ? 1 : 0;
    // For a request of 19 on word images the header gets 1, while the block is packed as 19, which
    // in WriteDataBlock switches the codec's "Parallel" parameter on. Floating-point data come out
    // as 0, and then the block is not packed either.
    m_packType = EffectivePackType(m_requested, format);
    const BufferPackType_t blockPackType = m_requested == 19 && m_packType == 1 ? 19 : m_packType;
    m_scalarPackType = m_requested == 19 ? 19 : m_packType;
    header.PackType = std::int16_t(m_packType);
    header.ScalarPackType = std::int16_t(m_packType);
    header.Flags |= FlagVersionPresent;
    // The version depends on the request and not on the effective type, so a request for 20 marks
    // the file whatever its pixels are.
    const FormatVersion version = WrittenVersion(m_requested, m_planeTable);
    header.VersionMajor = std::int16_t(version.major);
    header.VersionMinor = std::int16_t(version.minor);
    RTE::FileSystem::Write(m_file, &header, sizeof header, QStringLiteral("Can't write header."));

    if (m_planeTable)
        WritePlaneTable();
    else
        WriteSingleDataBlock(&m_buffer, m_file, m_analysis.frameCount, blockPackType, m_analysis.elementBytes);

    // The position is taken before the section is written; taken afterwards it would point at the
    // section's end.
    m_table[EntryExtendedHeader] = Position(m_file);
    WriteExtendedHeader(&m_buffer, m_file, false);
    // Has to come before WriteTypedScalars, which counts the mask among the components when it
    // stores indices.
    m_masks = AnyFrameHasMask(m_buffer);
    if (m_masks)
        WriteMasks();
    WriteTypedScalars();
    // What the stream still buffers counts as the file's end: a disk that takes no more fails here.
    const QString incomplete = QStringLiteral("Can't write complete IM7 file. Maybe no space left on device.");
    // The table forms the last OffsetTableSize bytes of the file and can only be written now that
    // the positions are known. The flush brings a late write error out while the export can still
    // fail.
    RTE::FileSystem::Write(m_file, m_table.data(), OffsetTableSize, incomplete);
    RTE::FileSystem::Flush(m_file, incomplete);
}

void Writer::WritePlaneTable()
{
    const unsigned sizeZ = m_analysis.sizeZ;
    const bool vector = IsVectorFormat(m_analysis.bufferFormat);
    // Frame 0 decides how many components each plane of a vector file stores; an image has one
    // entry per plane.
    const std::size_t perEntry = vector ? StoredPlaneComponents(Frame(0)).size() : 1;
    // One entry per frame, plane and component: 2 frames of 3 planes with 4 stored components make
    // 24.
    std::vector<std::uint64_t> table(std::size_t(m_analysis.frameCount) * sizeZ * perEntry, 0);
    const std::size_t planeBytes = std::size_t(m_analysis.sizeX) * m_analysis.sizeY * m_analysis.elementBytes;
    for (unsigned f = 0; f < m_analysis.frameCount; ++f)
        for (unsigned z = 0; z < sizeZ; ++z) {
            // Vector planes carry a head with name and type before the data, and image planes have
            // none, so the two go separate ways.
            if (vector) {
                WriteVectorPlanes(f, z, table, perEntry);
                continue;
            }
            // Image planes are packed one at a time, which lets a reader reach a single plane
            // through the table without unpacking the others.
            table[PlaneTableIndex(f, z, 0, sizeZ, 1)] = Position(m_file);
            const auto* image = dynamic_cast<const I_FrameImage*>(&Frame(f));
            if (WriteDataBlock(m_file, image->GetImagePlaneData(z), planeBytes, m_packType, m_analysis.sizeX, false,
                               ByteElements(m_analysis.elementBytes, m_packType))
                != 0)
                RTE_THROW(RTE::Exception, QStringLiteral("Can't write compressed image plane."));
        }
    // The table comes after the planes because packed sizes, and so the positions, are not known
    // before they are written.
    m_table[EntryPlaneTable] = Position(m_file);
    Put(m_file, table.data(), table.size() * sizeof(std::uint64_t));
}

void Writer::WriteVectorPlanes(unsigned f, unsigned z, std::vector<std::uint64_t>& table, std::size_t perEntry)
{
    const I_Frame& frame = Frame(f);
    // Read from this frame, while the table was laid out from frame 0. The bound perEntry in the
    // loop keeps the entries inside this plane's part of the table.
    const std::vector<int> stored = StoredPlaneComponents(frame);
    for (std::size_t k = 0; k < stored.size() && k < perEntry; ++k) {
        table[PlaneTableIndex(f, z, k, m_analysis.sizeZ, perEntry)] = Position(m_file);
        const int c = stored[k];
        // Starts zeroed, so a name shorter than the field is followed by NULs. Longer names were
        // refused by ValidateBufferForIM7, and the min() just keeps the copy inside the field.
        ComponentPlaneHead head{};
        head.DataType = std::int16_t(frame.GetComponentDataType(c));
        const std::string name = frame.GetComponentName(c);
        std::memcpy(head.Name, name.data(), std::min(name.size(), ComponentNameCapacity));
        Put(m_file, &head, sizeof head);
        I_PlaneBase* plane = frame.GetPlane(c, z);
        // The size follows from the component's own type. m_analysis.elementBytes covers a whole
        // vector with all its slots and would be far too large for one component plane.
        const std::size_t bytes =
            std::size_t(m_analysis.sizeX) * m_analysis.sizeY * GetDataTypeSize(frame.GetComponentDataType(c));
        if (WriteDataBlock(m_file, plane->GetData(), bytes, m_packType, m_analysis.sizeX, false,
                           ByteElements(GetDataTypeSize(frame.GetComponentDataType(c)), m_packType))
            != 0)
            RTE_THROW(RTE::Exception, QStringLiteral("Can't write compressed vector component."));
    }
}

// The bytes of the mask of frame f, plane z, when it is a byte plane of the frame's size;
// otherwise null, with plane the mask plane or null when the frame has none.
const std::uint8_t* Writer::MaskBytes(unsigned f, unsigned z, I_PlaneBase*& plane) const
{
    const I_Frame& frame = Frame(f);
    const int mask = frame.GetComponentIndex(I_Frame::COMPONENT_MASK);
    // A frame that has the mask component but reports no mask is treated as having none, which
    // MaskValues turns into all valid.
    plane = mask >= 0 && frame.HasMask() ? frame.GetPlane(mask, z) : nullptr;
    const bool whole = plane && plane->GetWidth() == m_analysis.sizeX && plane->GetHeight() == m_analysis.sizeY;
    // Null has two meanings that the caller tells apart by plane: null there means no mask, and
    // non-null means a mask that must be read value by value.
    return whole && plane->GetDataType() == DT_BYTE ? static_cast<const std::uint8_t*>(plane->GetData()) : nullptr;
}

// Elements [first, first + count) of the mask of frame f, plane z, as stored: 1 valid, 0 not.
void Writer::MaskValues(unsigned f, unsigned z, std::size_t first, std::size_t count, std::uint8_t* out) const
{
    I_PlaneBase* plane = nullptr;
    // Goes through ToMaskValues rather than a plain copy because a byte mask may hold numbers
    // other than 0 and 1.
    if (const std::uint8_t* bytes = MaskBytes(f, z, plane)) {
        ToMaskValues(bytes + first, out, count);
        return;
    }
    if (!plane) {
        std::memset(out, 1, count);
        return;
    }
    // Masks are byte planes of the frame's size; a plane of another kind, which no mask
    // operation makes, goes element by element.
    for (std::size_t i = 0; i < count; ++i) {
        // Turns the running element into column and row: with 640 columns, element 1290 is column
        // 10 of row 2.
        const std::size_t at = first + i;
        out[i] = plane->GetValue(unsigned(at % m_analysis.sizeX), unsigned(at / m_analysis.sizeX)) != 0.0 ? 1 : 0;
    }
}

// There are three forms: one packed block per plane with a table of positions, raw bytes when the
// data are unpacked, and otherwise one Zlib block over all frames. Each has its own entry in
// m_table.
void Writer::WriteMasks()
{
    const unsigned sizeZ = m_analysis.sizeZ;
    const std::size_t planeBytes = std::size_t(m_analysis.sizeX) * m_analysis.sizeY;
    if (m_planeTable) {
        const BufferPackType_t packType = MaskPackType(m_packType);
        std::vector<std::uint64_t> table(std::size_t(m_analysis.frameCount) * sizeZ, 0);
        const UnfilledBytes bytes = AllocateUnfilled(planeBytes);
        for (unsigned f = 0; f < m_analysis.frameCount; ++f)
            for (unsigned z = 0; z < sizeZ; ++z) {
                // The pack type goes in front of each mask plane, so the recorded position points
                // at that number and not at the packed data.
                table[std::size_t(f) * sizeZ + z] = Position(m_file);
                PutI32(m_file, packType);
                // Fills the whole block anew for each plane, which is why it could be allocated
                // unfilled and used again.
                MaskValues(f, z, 0, planeBytes, bytes.get());
                if (WriteDataBlock(m_file, bytes.get(), planeBytes, packType, m_analysis.sizeX, false, true) != 0)
                    RTE_THROW(RTE::Exception, QStringLiteral("Can't write compressed mask plane."));
            }
        m_table[EntryMaskPlaneTable] = Position(m_file);
        Put(m_file, table.data(), table.size() * sizeof(std::uint64_t));
        return;
    }
    if (m_packType == 0) {
        // The raw mask goes out plane by plane in slices that stay in the cache. A byte plane
        // whose slices hold only 0 and 1 (as every mask made here does) goes out as it is, in
        // runs as long as the slices allow; other slices are converted first.
        constexpr std::size_t slice = std::size_t(1) << 18;
        // Stays empty while slices can go out as they are; the first slice that needs converting
        // allocates it.
        UnfilledBytes bytes;
        m_table[EntryRawMask] = Position(m_file);
        auto write = [&](const std::uint8_t* from, std::size_t count) {
            RTE::FileSystem::Write(m_file, from, count, QStringLiteral("Can't write mask."));
        };
        // Writes count mask elements starting at first. "run" is the first element not yet
        // written, and the slices between it and "at" have been found storable as they are. A
        // plane of 600000 bytes with only its second slice to convert goes out in three writes:
        // 262144 stored, 262144 converted and 75712 stored bytes.
        auto put = [&](unsigned f, unsigned z, std::size_t first, std::size_t count) {
            I_PlaneBase* plane = nullptr;
            const std::uint8_t* stored = MaskBytes(f, z, plane);
            std::size_t run = first;
            for (std::size_t at = first; at < first + count; at += slice) {
                const std::size_t part = std::min(slice, first + count - at);
                if (stored && AreMaskValues(stored + at, part))
                    continue;
                // What has gathered up must be written before the converted slice, otherwise the
                // elements would change places in the file.
                if (stored && at > run)
                    write(stored + run, at - run);
                if (!bytes)
                    bytes = AllocateUnfilled(std::min(planeBytes, slice));
                MaskValues(f, z, at, part, bytes.get());
                write(bytes.get(), part);
                // The next run starts behind the converted slice, whose bytes are already in the
                // file.
                run = at + part;
            }
            if (stored && first + count > run)
                write(stored + run, first + count - run);
        };
        for (unsigned f = 0; f < m_analysis.frameCount; ++f)
            for (unsigned z = 0; z < sizeZ; ++z)
                put(f, z, 0, planeBytes);
        // As every mask block, the raw one ends with the bytes that its rows of words leave
        // over once more; they are at most one row, so they lie in the last plane.
        const std::size_t tail =
            SplitBlock(planeBytes * sizeZ * m_analysis.frameCount, m_analysis.sizeX, true).tail;
        // The repeated bytes are the last of the last plane, so the same function writes them with
        // a start near the plane's end.
        if (tail > 0)
            put(m_analysis.frameCount - 1, sizeZ - 1, planeBytes - tail, tail);
        return;
    }
    // Here the masks of all frames are packed as one block and must lie in memory together, one
    // byte per element in the order frame, plane, row.
    const std::size_t total = planeBytes * sizeZ * m_analysis.frameCount;
    const UnfilledBytes bytes = AllocateUnfilled(total);
    for (unsigned f = 0; f < m_analysis.frameCount; ++f)
        for (unsigned z = 0; z < sizeZ; ++z)
            MaskValues(f, z, 0, planeBytes, bytes.get() + (std::size_t(f) * sizeZ + z) * planeBytes);
    m_table[EntryPackedMask] = Position(m_file);
    // The pack type 2 stands before the block whatever the images use, so a reader of the masks
    // need not look at the header's type.
    PutI32(m_file, 2);
    if (WriteDataBlock(m_file, bytes.get(), total, 2, m_analysis.sizeX, true, true) != 0)
        RTE_THROW(RTE::Exception, QStringLiteral("Can't write compressed mask."));
}

// isValid always goes last, also when the frame had a component of that name further up.
// WriteScalarRecords writes in this order and ReadBackIndex counts in it, so both take the list
// from here.
std::vector<std::string> Writer::FrameRecords() const
{
    std::vector<std::string> names = TypedScalarComponents(Frame(0));
    if (m_isValid) {
        // The enabled flags replace a typed scalar of the same name.
        names.erase(std::remove(names.begin(), names.end(), IsValidName), names.end());
        names.push_back(IsValidName);
    }
    return names;
}

void Writer::WriteTypedScalars()
{
    const std::vector<std::string> records = FrameRecords();
    const std::vector<const I_AttributeVolume*> volumes = VolumeScalars(m_buffer);
    // Without any typed scalar the entries in m_table stay 0 and no section is written.
    if (records.empty() && volumes.empty())
        return;
    if (m_planeTable) {
        // The plane-table layout gives each plane of a scalar its own record with its own scale.
        // The scale and text sections, which add what one common record can't hold, are therefore
        // left to the other layout.
        if (!records.empty())
            WriteFrameScalarTable(m_scalarPackType);
        // Buffer-wide typed scalars have no place in the plane tables: they go as records.
        if (!volumes.empty()) {
            // These records are always unpacked, so they carry no pack type and use the entry for
            // plain records.
            m_table[EntryScalarRecords] = Position(m_file);
            PutI32(m_file, std::int32_t(volumes.size()));
            for (const I_AttributeVolume* volume : volumes)
                WriteVolumeRecord(*volume, 0);
        }
        return;
    }
    // The entry and the form of the records must match: WriteRecordHead adds the pack type only
    // when it is not 0, and that happens exactly when the packed entry is used.
    const BufferPackType_t packType = m_packType == 0 ? 0 : m_scalarPackType;
    m_table[m_packType == 0 ? EntryScalarRecords : EntryPackedScalarRecords] = Position(m_file);
    WriteScalarRecords(packType);
    WriteComponentScales();
    WriteComponentTexts();
}

void Writer::WriteScalarRecords(BufferPackType_t packType)
{
    const std::vector<std::string> records = FrameRecords();
    const std::vector<const I_AttributeVolume*> volumes = VolumeScalars(m_buffer);
    // Counts both kinds together, and as many records must follow; a record skipped further down
    // would leave the section one short.
    PutI32(m_file, std::int32_t(records.size() + volumes.size()));
    for (const std::string& name : records) {
        if (m_isValid && name == IsValidName)
            WriteIsValidRecord(packType);
        else
            WriteFrameScalarRecord(name, packType);
    }
    for (const I_AttributeVolume* volume : volumes)
        WriteVolumeRecord(*volume, packType);
}

void WriteRecordHead(FILE* file, std::int32_t sizeX, std::int32_t sizeY, std::int32_t sizeZ, std::int32_t count,
                     bool frameBound, std::int32_t code, const std::string& storedName,
                     const Mv::LinearScale* axes, const Mv::LinearScale& value, BufferPackType_t packType)
{
    // The head is six integers, followed by the name, three axis scales, the default pixel scale
    // and the value scale. The fifth integer marks whether the record belongs to the frames or to
    // the whole buffer.
    const std::int32_t head[6] = {sizeX, sizeY, sizeZ, count, frameBound ? 1 : 0, code};
    Put(file, head, sizeof head);
    PutSectionName(file, storedName);
    for (int a = 0; a < 3; ++a)
        WriteSectionScale(file, axes[a]);
    WriteSectionScale(file, ScaleForm::DefaultPixelScale());
    WriteSectionScale(file, value);
    // Present only in the packed form; a 0 written here for unpacked records would shift the data
    // by four bytes.
    if (packType != 0)
        PutI32(file, packType);
}

void WriteRecordData(FILE* file, const std::vector<std::uint8_t>& data, BufferPackType_t packType, unsigned columns)
{
    // The column count is raised to at least 1 so that splitting the block into rows never gets a
    // width of 0.
    if (WriteDataBlock(file, data.data(), data.size(), packType, std::max(columns, 1u), true, false) != 0)
        RTE_THROW(RTE::Exception, QStringLiteral("Can't write data of typed scalar."));
}

void Writer::WriteFrameScalarRecord(const std::string& name, BufferPackType_t packType)
{
    const std::string stored = StoredName(name);
    RTE_VERIFY(!stored.empty(), QStringLiteral("Can't store a scalarfield without name."));
    // Type, scales and name of the whole record come from frame 0. A value scale that differs in a
    // later frame is added by WriteComponentScales.
    const I_Frame& first = Frame(0);
    const int index = first.GetComponentIndex(name);
    const E_DataType type = first.GetComponentDataType(index);
    const std::int32_t code = ScalarCode(type);
    // Must be the size that AppendPlane writes: unsigned char and unsigned int both become
    // two-byte words.
    const std::size_t elementBytes = IsPlaneScalarType(type) ? GetDataTypeSize(type) : 2;
    const Mv::LinearScale axes[3] = {first.GetScaleX(), first.GetScaleY(), first.GetScaleZ()};
    WriteRecordHead(m_file, std::int32_t(m_analysis.sizeX), std::int32_t(m_analysis.sizeY),
                    std::int32_t(m_analysis.sizeZ), std::int32_t(m_analysis.frameCount), true, code, stored, axes,
                    first.GetComponentScale(index), packType);
    const std::size_t planeElements = std::size_t(m_analysis.sizeX) * m_analysis.sizeY;
    // One block for all planes of all frames. A plane that is missing or passed over below stays 0
    // and still takes its place, so the planes after it keep their offsets.
    std::vector<std::uint8_t> data =
        Zeroed(planeElements * m_analysis.sizeZ * m_analysis.frameCount * elementBytes,
               QStringLiteral("Out of memory when writing typed scalar data."));
    for (unsigned f = 0; f < m_analysis.frameCount; ++f) {
        const I_Frame& frame = Frame(f);
        const int c = frame.GetComponentIndex(name);
        if (c < 0 || frame.GetComponentDataType(c) != type)
            continue;
        // Planes lie in the order frame, then z: with 5 planes per frame, plane 1 of frame 2 is
        // plane 2 * 5 + 1 = 11 of the block.
        for (unsigned z = 0; z < m_analysis.sizeZ; ++z)
            if (const I_PlaneBase* plane = frame.GetPlane(c, z))
                AppendPlane(data, (std::size_t(f) * m_analysis.sizeZ + z) * planeElements * elementBytes, *plane);
    }
    WriteRecordData(m_file, data, packType, m_analysis.sizeX);
}

void Writer::WriteIsValidRecord(BufferPackType_t packType)
{
    const I_Frame& first = Frame(0);
    const Mv::LinearScale axes[3] = {first.GetScaleX(), first.GetScaleY(), first.GetScaleZ()};
    // The scale of the component that holds the flags: the value scale of every new component.
    const Mv::LinearScale value(1.0, 0.0, QStringLiteral("counts"), QString());
    // Built in the same form as a frame-bound scalar of unsigned short values, so it needs no
    // layout of its own.
    WriteRecordHead(m_file, std::int32_t(m_analysis.sizeX), std::int32_t(m_analysis.sizeY),
                    std::int32_t(m_analysis.sizeZ), std::int32_t(m_analysis.frameCount), true, -4,
                    StoredName(IsValidName), axes, value, packType);
    const std::size_t planeElements = std::size_t(m_analysis.sizeX) * m_analysis.sizeY;
    std::vector<std::uint8_t> data = Zeroed(planeElements * m_analysis.sizeZ * m_analysis.frameCount * 2,
                                            QStringLiteral("Out of memory when writing typed scalar data."));
    for (unsigned f = 0; f < m_analysis.frameCount; ++f) {
        const auto* vector = dynamic_cast<const I_FrameVector*>(&Frame(f));
        for (unsigned z = 0; z < m_analysis.sizeZ; ++z) {
            // Two bytes per element, matching the code -4 in the head.
            std::uint8_t* words = data.data() + (std::size_t(f) * m_analysis.sizeZ + z) * planeElements * 2;
            const auto* enabled = PlaneElements<unsigned char>(*vector, I_FrameVector::COMPONENT_ENABLED, z);
            for (std::size_t i = 0; i < planeElements; ++i) {
                // The byte plane of the flags is read directly when it has the expected type and
                // size; otherwise the frame is asked for each vector by column and row.
                const bool on = enabled ? enabled[i] != 0
                                        : vector->IsEnabled(int(i % m_analysis.sizeX), int(i / m_analysis.sizeX),
                                                            int(z));
                // Any flag other than 0 is stored as exactly 1.
                const std::uint16_t word = on ? 1 : 0;
                std::memcpy(words + 2 * i, &word, 2);
            }
        }
    }
    WriteRecordData(m_file, data, packType, m_analysis.sizeX);
}

void Writer::WriteVolumeRecord(const I_AttributeVolume& constVolume, BufferPackType_t packType)
{
    // Needed because the volume's accessors are not all const; nothing is changed through the
    // reference.
    auto& volume = const_cast<I_AttributeVolume&>(constVolume);
    const std::string stored = StoredName(volume.GetName());
    RTE_VERIFY(!stored.empty(), QStringLiteral("Can't store a scalarfield without name."));
    const I_PlaneBase* plane = volume.GetPlane();
    const E_DataType type = plane->GetDataType();
    // The attribute keeps its values in one plane, with the z planes and frames stacked as rows.
    // The number of rows is recovered by division: a height of 24 with 3 planes and 2 frames gives
    // 4. The max() keeps a size of 0 from making the divisor 0.
    const unsigned sizeZ = std::max(volume.GetSizeZ(), 1u);
    const unsigned count = std::max(volume.GetNumberOfFrames(), 1u);
    const unsigned sizeY = plane->GetHeight() / (sizeZ * count);
    const Mv::LinearScale axes[3] = {volume.GetScaleX(), volume.GetScaleY(), volume.GetScaleZ()};
    WriteRecordHead(m_file, std::int32_t(plane->GetWidth()), std::int32_t(sizeY), std::int32_t(sizeZ),
                    std::int32_t(count), false, ScalarCode(type), stored, axes, volume.GetScaleI(), packType);
    const std::size_t elementBytes = IsPlaneScalarType(type) ? GetDataTypeSize(type) : 2;
    std::vector<std::uint8_t> data = Zeroed(std::size_t(plane->GetWidth()) * plane->GetHeight() * elementBytes,
                                            QStringLiteral("Out of memory when writing typed scalar data."));
    // The stacked rows already lie in the order that the record wants, so the plane goes over in
    // one piece.
    AppendPlane(data, 0, *plane);
    WriteRecordData(m_file, data, packType, plane->GetWidth());
}

void Writer::WriteFrameScalarTable(BufferPackType_t packType)
{
    const std::vector<std::string> names = TypedScalarComponents(Frame(0));
    const unsigned sizeZ = m_analysis.sizeZ;
    const unsigned frames = m_analysis.frameCount;
    std::vector<std::uint64_t> table(names.size() * frames * sizeZ, 0);
    for (std::size_t k = 0; k < names.size(); ++k)
        for (unsigned f = 0; f < frames; ++f)
            for (unsigned z = 0; z < sizeZ; ++z) {
                // Ordered by scalar, then frame, then plane: with 4 frames of 3 planes, scalar 1
                // in frame 2, plane 0 is entry (1 * 4 + 2) * 3 + 0 = 18.
                table[(k * frames + f) * sizeZ + z] = Position(m_file);
                const I_Frame& frame = Frame(f);
                const std::string stored = StoredName(names[k]);
                // Used without a test for -1, because TypedScalarNameRefusal has turned away a
                // frame that lacks one of frame 0's scalars.
                const int c = frame.GetComponentIndex(names[k]);
                const E_DataType type = frame.GetComponentDataType(c);
                PutSectionName(m_file, stored);
                WriteSectionScale(m_file, frame.GetComponentScale(c));
                PutI32(m_file, ScalarCode(type));
                // Unlike in WriteRecordHead, the pack type is written here also when it is 0.
                PutI32(m_file, packType);
                // Raw plane bytes in the element's own size; PlaneScalarTypeRefusal has limited
                // the types to those stored without conversion.
                const std::size_t bytes = std::size_t(frame.GetSizeX()) * frame.GetSizeY() * GetDataTypeSize(type);
                if (WriteDataBlock(m_file, frame.GetPlane(c, z)->GetData(), bytes, packType, frame.GetSizeX(), false,
                                   false)
                    != 0)
                    RTE_THROW(RTE::Exception, QStringLiteral("Can't write plane of typed scalar."));
            }
    m_table[EntryFrameScalarTable] = Position(m_file);
    // The number of scalars stands before the table, since the header tells a reader only the
    // frames and planes.
    PutI32(m_file, std::int32_t(names.size()));
    Put(m_file, table.data(), table.size() * sizeof(std::uint64_t));
}

// Gives the place of a component in the list a reader will build. The names passed in come from
// frame 0's typed scalars without a replaced isValid, so they are found; any other name would give
// the length of the list.
std::int32_t Writer::ReadBackIndex(const std::string& name) const
{
    const std::vector<std::string> names = ReadBackComponents(m_analysis.bufferFormat, m_masks, FrameRecords());
    return std::int32_t(std::find(names.begin(), names.end(), name) - names.begin());
}

void Writer::WriteComponentScales()
{
    // Collects the scalars whose scale is not the same in all frames. The record holds frame 0's
    // scale, so the rest would be lost without this section.
    std::vector<std::string> differing;
    const I_Frame& first = Frame(0);
    for (const std::string& name : TypedScalarComponents(first)) {
        // The component of this name was replaced by the enabled flags, and those have one fixed
        // scale.
        if (m_isValid && name == IsValidName)
            continue;
        const Mv::LinearScale& scale = first.GetComponentScale(first.GetComponentIndex(name));
        for (unsigned f = 1; f < m_buffer.GetNumberOfFrames(); ++f) {
            const int c = Frame(f).GetComponentIndex(name);
            if (c >= 0 && Frame(f).GetComponentScale(c) != scale) {
                differing.push_back(name);
                break;
            }
        }
    }
    // The usual case of equal scales writes no section and leaves its entry at 0.
    if (differing.empty())
        return;
    m_table[EntryComponentScales] = Position(m_file);
    PutI32(m_file, std::int32_t(differing.size()));
    for (const std::string& name : differing) {
        // Each scalar is its index followed by one scale for each frame, frame 0 included. The
        // number of scales is not stored; it is the frame count of the header.
        PutI32(m_file, ReadBackIndex(name));
        for (unsigned f = 0; f < m_analysis.frameCount; ++f) {
            const int c = Frame(f).GetComponentIndex(name);
            WriteSectionScale(m_file, c >= 0 ? Frame(f).GetComponentScale(c)
                                             : first.GetComponentScale(first.GetComponentIndex(name)));
        }
    }
}

void Writer::WriteComponentTexts()
{
    std::vector<std::string> chosen;
    const I_Frame& first = Frame(0);
    for (const std::string& name : TypedScalarComponents(first)) {
        if (m_isValid && name == IsValidName)
            continue;
        // Starts at frame 0, unlike the search for differing scales: the record itself stores its
        // texts as Latin-1, so a text of frame 0 can be lost too.
        for (unsigned f = 0; f < m_buffer.GetNumberOfFrames(); ++f) {
            const int c = Frame(f).GetComponentIndex(name);
            if (c < 0)
                continue;
            const Mv::LinearScale& scale = Frame(f).GetComponentScale(c);
            if (!SurvivesLatin1(scale.getUnit()) || !SurvivesLatin1(scale.getDescription())) {
                chosen.push_back(name);
                break;
            }
        }
    }
    if (chosen.empty())
        return;
    // The length counts UTF-8 bytes rather than characters, and no NUL follows as it does after a
    // section name.
    auto putText = [&](const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        PutI32(m_file, std::int32_t(utf8.size()));
        Put(m_file, utf8.constData(), std::size_t(utf8.size()));
    };
    m_table[EntryComponentTexts] = Position(m_file);
    PutI32(m_file, std::int32_t(chosen.size()));
    for (const std::string& name : chosen) {
        PutI32(m_file, ReadBackIndex(name));
        // Once a scalar is chosen, unit and description are written for all its frames, also where
        // Latin-1 would do, so the entries need no frame numbers.
        for (unsigned f = 0; f < m_analysis.frameCount; ++f) {
            const int c = Frame(f).GetComponentIndex(name);
            const Mv::LinearScale scale =
                c >= 0 ? Frame(f).GetComponentScale(c) : first.GetComponentScale(first.GetComponentIndex(name));
            putText(scale.getUnit());
            putText(scale.getDescription());
        }
    }
}

// Uncompressed image planes lie in the block exactly as in memory: write them without gathering.
bool WriteImagePlanesAsTheyAre(const I_Buffer& buffer, FILE* file, unsigned frameCount, std::size_t planeBytes)
{
    // The frames are all cast before the first byte is written. Returning false therefore leaves
    // the file untouched, and the caller can still take the gathering path.
    std::vector<const I_FrameImage*> images;
    images.reserve(frameCount);
    for (unsigned m = 0; m < frameCount; ++m) {
        const auto* image = dynamic_cast<const I_FrameImage*>(buffer.GetFrame(m));
        if (!image)
            return false;
        images.push_back(image);
    }
    std::vector<std::uint8_t> zeros;
    for (const I_FrameImage* image : images) {
        for (unsigned z = 0; z < image->GetSizeZ(); ++z) {
            const void* data = image->GetImagePlaneData(z);
            // A plane without memory is written as zeros of full size, so the planes after it stay
            // where a reader expects them. The zero block is made only when first needed.
            if (!data) {
                zeros.resize(planeBytes);
                data = zeros.data();
            }
            Put(file, data, planeBytes);
        }
    }
    return true;
}

// Calls visit(i, enabled, choice) for the vectors of plane z in element order while it gives true.
template <class Visit>
void ForEachVectorState(const I_FrameVector& vector, unsigned z, const Visit& visit)
{
    const unsigned sizeX = vector.GetSizeX();
    const std::size_t planeElements = std::size_t(sizeX) * vector.GetSizeY();
    const auto* enabled = PlaneElements<unsigned char>(vector, I_FrameVector::COMPONENT_ENABLED, z);
    const auto* choice = PlaneElements<int>(vector, I_FrameVector::COMPONENT_ACTIVE_CHOICE, z);
    // Every export of vectors looks at every state: planes of their own kind need no position.
    if (enabled && choice) {
        for (std::size_t i = 0; i < planeElements; ++i)
            if (!visit(i, enabled[i] != 0, choice[i]))
                return;
        return;
    }
    for (std::size_t i = 0; i < planeElements; ++i) {
        const int x = int(i % sizeX);
        const int y = int(i / sizeX);
        if (!visit(i, enabled ? enabled[i] != 0 : vector.IsEnabled(x, y, int(z)),
                   choice ? choice[i] : vector.GetActiveChoice(x, y, int(z))))
            return;
    }
}

// The slots of one vector frame in the single data block, each a float volume of the
// frame's size: per stored choice U, V (and W), with several choices first the active
// choice + 1 (0 when disabled) and last the peak ratio. Float planes are copied whole;
// planes of another kind go element by element.
void GatherVectorSlots(const I_FrameVector& vector, float* values, unsigned perVector)
{
    const unsigned sizeX = vector.GetSizeX();
    const unsigned sizeY = vector.GetSizeY();
    const unsigned sizeZ = vector.GetSizeZ();
    const std::size_t planeElements = std::size_t(sizeX) * sizeY;
    // Elements of one slot over all z planes of the frame. A slot is thus a whole volume, and the
    // components of a vector do not lie side by side.
    const std::size_t slot = planeElements * sizeZ;
    const auto* two = dynamic_cast<const I_FrameVector2C*>(&vector);
    const auto* three = dynamic_cast<const I_FrameVector3C*>(&vector);
    const unsigned n = three ? 3 : 2;
    const unsigned choices = vector.GetNumberOfChoices();
    // Shifts the components up by one slot to make room for the active choice, which one-choice
    // vectors don't store.
    const unsigned multi = choices > 1 ? 1 : 0;
    const unsigned stored = multi ? std::min(choices, 4u) : std::min(choices, 1u);
    // Points at plane z of a slot within this frame's part of the block.
    auto place = [&](unsigned slotIndex, unsigned z) { return values + slotIndex * slot + z * planeElements; };
    for (unsigned z = 0; z < sizeZ; ++z) {
        for (unsigned c = 0; c < stored; ++c) {
            const float* u = PlaneElements<float>(vector, I_FrameVector::COMPONENT_U + std::to_string(c), z);
            const float* v = PlaneElements<float>(vector, I_FrameVector::COMPONENT_V + std::to_string(c), z);
            const float* w = three ? PlaneElements<float>(vector, I_FrameVector::COMPONENT_W + std::to_string(c), z)
                                   : nullptr;
            // Three components with choice 2 begin at slot 1 + 3 * 2 = 7 and fill 7, 8 and 9; with
            // one choice U is slot 0.
            const unsigned first = multi + n * c;
            // The quick copy needs all component planes as floats of full size. If one is
            // different, the whole choice is read through GetVector so that its components are
            // handled alike.
            if (u && v && (w || !three)) {
                std::memcpy(place(first, z), u, planeElements * sizeof(float));
                std::memcpy(place(first + 1, z), v, planeElements * sizeof(float));
                if (three)
                    std::memcpy(place(first + 2, z), w, planeElements * sizeof(float));
                continue;
            }
            for (std::size_t i = 0; i < planeElements; ++i) {
                const unsigned x = unsigned(i % sizeX);
                const unsigned y = unsigned(i / sizeX);
                double du = 0, dv = 0, dw = 0;
                if (three)
                    three->GetVector(x, y, z, du, dv, dw, c);
                else
                    two->GetVector(x, y, z, du, dv, c);
                // The file has no double components, so the values are narrowed to float on this
                // path.
                place(first, z)[i] = float(du);
                place(first + 1, z)[i] = float(dv);
                if (three)
                    place(first + 2, z)[i] = float(dw);
            }
        }
        if (!multi)
            continue;
        const int peakIndex = vector.GetComponentIndex(PeakRatioName);
        if (peakIndex >= 0) {
            // The peak ratio takes the last slot: with 14 floats per vector that is slot 13, just
            // behind the four choices in 1 to 12.
            float* peak = place(perVector - 1, z);
            if (const float* plane = PlaneElements<float>(vector, PeakRatioName, z))
                std::memcpy(peak, plane, planeElements * sizeof(float));
            else
                for (std::size_t i = 0; i < planeElements; ++i)
                    peak[i] = float(vector.GetValue(peakIndex, unsigned(i % sizeX), unsigned(i / sizeX), z));
        }
        float* active = place(0, z);
        // VectorStateRefusal has refused the states that no value gives back.
        ForEachVectorState(vector, z, [&](std::size_t i, bool on, int choice) {
            // ActiveChoiceSlot gives the number for a state that can be read back. The fallback 0,
            // the mark of a disabled vector, stands in for a state without such a number.
            active[i] = ActiveChoiceSlot(on, choice).value_or(0.0f);
            return true;
        });
    }
}

} // namespace

IM7Analysis AnalyseBufferForIM7(const I_Buffer* buffer)
{
    IM7Analysis result;
    // Later code uses frame 0 without asking, so an empty buffer has to stop here.
    RTE_VERIFY(buffer && buffer->GetNumberOfFrames() > 0, QStringLiteral("Can't export buffer without frames to IM7."));
    const I_Frame& first = *buffer->GetFrame(0);
    first.GetSize(result.sizeX, result.sizeY, result.sizeZ);
    RTE_VERIFY(result.sizeX != 0 && result.sizeY != 0 && result.sizeZ != 0,
               QStringLiteral("Can't export empty frames to IM7."));
    result.deletable = DeletableComponents(first);
    // Tests what frames must share to stand in one file. The components are compared by number
    // alone, and their names are left to the validation.
    auto sameShape = [&](const I_Frame& frame) {
        return frame.GetSizeX() == result.sizeX && frame.GetSizeY() == result.sizeY
            && frame.GetSizeZ() == result.sizeZ && DeletableComponents(frame) == result.deletable;
    };
    const unsigned frames = buffer->GetNumberOfFrames();
    // A frame of frame 0's class is of its kind: the casts, which cost more than the rest, are for the others.
    auto sameClass = [&](const I_Frame* frame) { return frame && typeid(*frame) == typeid(first); };
    if (const auto* image = dynamic_cast<const I_FrameImage*>(&first)) {
        const E_DataType type = image->GetDataType();
        // The count stops at the first frame that differs, even if later ones match again. Nothing
        // is thrown here: FramesLeftOut uses the count to say what is different.
        for (unsigned i = 1; i < frames; ++i) {
            const I_Frame* other = buffer->GetFrame(i);
            const bool isImage = sameClass(other) || dynamic_cast<const I_FrameImage*>(other);
            if (!isImage || other->GetDataType() != type || !sameShape(*other))
                break;
            result.frameCount = i + 1;
        }
        // Fixes the format number and the bytes per pixel together; the block sizes of all later
        // steps are worked out from the latter.
        switch (type) {
        case DT_BYTE:
            result.bufferFormat = -2;
            result.elementBytes = 1;
            break;
        case DT_RGB:
            result.bufferFormat = -11;
            result.elementBytes = 4;
            break;
        case DT_DOUBLE:
            result.bufferFormat = -5;
            result.elementBytes = 8;
            break;
        case DT_FLOAT:
            result.bufferFormat = -3;
            result.elementBytes = 4;
            break;
        case DT_INT32:
            result.bufferFormat = -21;
            result.elementBytes = 4;
            break;
        case DT_WORD:
            result.bufferFormat = -4;
            result.elementBytes = 2;
            break;
        default:
            RTE_THROW(RTE::Exception, QStringLiteral("Can't export this data type to IM7."));
        }
        return result;
    }
    const auto* vector = dynamic_cast<const I_FrameVector*>(&first);
    if (!vector)
        RTE_THROW(RTE::Exception, QStringLiteral("Can't export this frame type to IM7."));
    const bool three = dynamic_cast<const I_FrameVector3C*>(vector) != nullptr;
    result.gridX = vector->GetGridX();
    // Stays false once a frame has differed. The loop still goes on, unlike the one for images,
    // because different grids or numbers of choices are refused in frames behind the run as well.
    bool run = true;
    for (unsigned i = 1; i < frames; ++i) {
        const auto* other = dynamic_cast<const I_FrameVector*>(buffer->GetFrame(i));
        // A frame of the other vector kind ends the run: its perVector differ.
        const bool sameKind = other && (dynamic_cast<const I_FrameVector3C*>(other) != nullptr) == three;
        run = run && sameKind && sameShape(*other);
        if (run)
            result.frameCount = i + 1;
        if (!other)
            continue;
        if (other->GetGridX() != vector->GetGridX() || other->GetGridY() != vector->GetGridY()
            || other->GetGridZ() != vector->GetGridZ())
            RTE_THROW(RTE::Exception,
                      QStringLiteral("Can't export vector fields in VC7 with different grid sizes in the frames."));
        RTE_VERIFY(other->GetNumberOfChoices() == vector->GetNumberOfChoices(),
                   QStringLiteral("Can't export vector fields in VC7 with different number of choices."));
    }
    // Taken from frame 0. That the other frames hold a peak ratio where it does is left to the
    // check of the component names.
    const VectorFormat format = VectorFormatOf(*vector);
    result.bufferFormat = format.format;
    result.elementBytes = format.bytes;
    return result;
}

BufferPackType_t EffectivePackType(int requested, int bufferFormat)
{
    const bool floating = IsFloatingFormat(bufferFormat);
    // 4096 to 4098 are automatic choices that depend on the pixel format, and the other numbers
    // are pack types asked for directly. The result is what the header stores.
    switch (requested) {
    case 4096:
        return 0;
    case 4097:
        // Signed 32-bit data have no codec of their own among the automatic choices: they stay unpacked.
        return bufferFormat == -4 ? 1 : 0;
    case 4098:
        // Float, double, vector and signed 32-bit data get 2, unsigned char images stay unpacked,
        // and word and RGB images get 1.
        return floating || bufferFormat == -21 ? 2 : bufferFormat == -2 ? 0 : 1;
    // These three are taken as they are for every pixel format.
    case 0:
    case 2:
    case 20:
        return requested;
    // The header names 19 as 1. Writer::Write compares the request with this result to learn that
    // the block itself is packed as 19.
    case 19:
        return floating ? 0 : 1;
    default:
        // The types that are left work on integer pixels, so floating-point data are stored
        // unpacked instead of being refused.
        if (floating)
            return 0;
        // A pack type that keeps only a field of each word is for word images alone: every other
        // pixel type keeps every byte.
        if (bufferFormat != -4 && IsFixedBits(requested))
            return 0;
        return requested;
    }
}

FormatVersion WrittenVersion(int requestedPackType, bool planeTable)
{
    // Only the plane table and pack type 20 need the newer version; other files keep 0.0.
    return planeTable || requestedPackType == 20 ? FormatVersion{10, 2} : FormatVersion{0, 0};
}

QString FramesLeftOut(const I_Buffer* buffer, const IM7Analysis& analysis, const QString& format)
{
    const unsigned left = analysis.frameCount;
    // The index of the first frame left out equals the number of frames taken, so the same value
    // serves for both.
    if (left >= buffer->GetNumberOfFrames())
        return {};
    const I_Frame& first = *buffer->GetFrame(0);
    const I_Frame& frame = *buffer->GetFrame(left);
    const QString head = QStringLiteral("Can't export frame %1 to %2: its ").arg(left).arg(format);
    auto differs = [&](const QString& what, const QString& mine, const QString& theirs) {
        return head + what + mine + QStringLiteral(" differs from frame 0's ") + theirs + QLatin1Char('.');
    };
    // The reasons are tried in the order in which the analysis tells frames apart. After kind,
    // size and element type, only different components can be the cause.
    if (KindName(frame) != KindName(first))
        return differs(QStringLiteral("kind "), KindName(frame), KindName(first));
    if (SizeText(frame) != SizeText(first))
        return differs(QStringLiteral("size "), SizeText(frame), SizeText(first));
    if (dynamic_cast<const I_FrameImage*>(&frame) && frame.GetDataType() != first.GetDataType())
        return differs(QStringLiteral("element type "), ElementTypeName(frame.GetDataType()),
                       ElementTypeName(first.GetDataType()));
    // The deletable components differ: name the first that one of the two frames lacks.
    auto lacking = [](const I_Frame& holder, const I_Frame& other) -> std::optional<std::string> {
        // Looks for a deletable component of one frame that the other doesn't have under that
        // name. It is called both ways round, because either frame may hold the extra one.
        for (unsigned c = 0; c < holder.GetNumberOfComponents(); ++c)
            if (holder.IsComponentDeletable(int(c)) && other.GetComponentIndex(holder.GetComponentName(int(c))) < 0)
                return holder.GetComponentName(int(c));
        return std::nullopt;
    };
    const QString every = QStringLiteral(", and a file holds the same typed scalars in every frame.");
    if (const auto extra = lacking(frame, first))
        return head
             + QStringLiteral("components hold %1, which frame 0 lacks").arg(QuotedName(QString::fromLatin1(*extra)))
             + every;
    // Neither frame need lack a name for the numbers to differ, as a component can be deletable in
    // just one of them. The empty text covers that case.
    const auto missing = lacking(first, frame);
    return head
         + QStringLiteral("components lack %1 of frame 0").arg(QuotedName(QString::fromLatin1(missing.value_or(""))))
         + every;
}

namespace {

QString VectorAt(unsigned frame, const QString& format, const I_FrameVector& vector, std::size_t i, unsigned z)
{
    // Leaves the sentence open after "is" for the caller to finish. Element 250 of a frame with
    // 100 columns is reported as column 50, row 2.
    return QStringLiteral("Can't export frame %1 to %2: its vector at column %3, row %4, plane %5 is ")
        .arg(frame)
        .arg(format)
        .arg(i % vector.GetSizeX())
        .arg(i / vector.GetSizeX())
        .arg(z);
}

// A vector whose state a file does not give back: its element in the plane, and its state.
struct VectorState
{
    // Row times the number of columns plus the column, within one plane.
    std::size_t element = 0;
    bool enabled = false;
    int choice = 0;
};

// The first vector of plane z whose state is not kept(enabled, choice, element), if any. The test
// stays small, so that it runs inline over the planes.
template <class Kept>
std::optional<VectorState> FirstStateNotKept(const I_FrameVector& vector, unsigned z, const Kept& kept)
{
    std::optional<VectorState> found;
    // The visitor gives false at the first state that is not kept, which ends the walk over the
    // plane; found then holds just that vector.
    ForEachVectorState(vector, z, [&](std::size_t i, bool on, int choice) {
        if (kept(on, choice, i))
            return true;
        found = VectorState{i, on, choice};
        return false;
    });
    return found;
}

// Why the single data block of a file of several choices would not give back a state of plane z.
QString ChoicesStateRefusal(unsigned frame, const QString& format, bool older, const I_FrameVector& vector, unsigned z)
{
    // Uses the same ActiveChoiceSlot as GatherVectorSlots, so what passes here is exactly what the
    // data block can take.
    const std::optional<VectorState> state = FirstStateNotKept(
        vector, z, [](bool on, int choice, std::size_t) { return ActiveChoiceSlot(on, choice).has_value(); });
    if (!state)
        return {};
    const QString held = state->enabled ? QStringLiteral("enabled with the active choice %1, and the single data "
                                                         "block holds the choices -1 to 999999 of an enabled vector: "
                                                         "give it one of these")
                                        : QStringLiteral("disabled with the active choice %1, and the single data "
                                                         "block holds no choice of a disabled vector, which reads "
                                                         "back with the choice 0: give it that");
    // Older files have no plane table at all, so the advice has to name another file type as well
    // as the layout.
    const QString layout = older ? QStringLiteral("write it to a VC7 file in the plane-table layout")
                                 : QStringLiteral("write the plane-table layout");
    return VectorAt(frame, format, vector, state->element, z)
         + QStringLiteral("%1, or %2 (the export's \"PlaneTable\").").arg(held.arg(state->choice), layout);
}

// Why a file of one-choice vectors would not give back a state of plane z: no layout holds their
// active choice, and the older vector files hold no enabled flag, so that a disabled vector there
// must hold 0.
QString OneChoiceStateRefusal(unsigned frame, const QString& format, bool older, const I_FrameVector& vector,
                              unsigned z)
{
    const auto* three = dynamic_cast<const I_FrameVector3C*>(&vector);
    const auto* two = dynamic_cast<const I_FrameVector2C*>(&vector);
    // The planes are needed only for the older files, where the components decide about the flag.
    // Otherwise they stay null and are never read, because the test below ends before it asks for
    // components.
    const float* u = older ? PlaneElements<float>(vector, I_FrameVector::COMPONENT_U + "0", z) : nullptr;
    const float* v = older ? PlaneElements<float>(vector, I_FrameVector::COMPONENT_V + "0", z) : nullptr;
    const float* w = older && three ? PlaneElements<float>(vector, I_FrameVector::COMPONENT_W + "0", z) : nullptr;
    const bool floats = u && v && (w || !three);
    const unsigned sizeX = vector.GetSizeX();
    // Whether a component of the vector at i, as the single data block stores it (a float), is other than 0.
    auto holdsComponent = [&](std::size_t i) {
        if (floats)
            return EnabledByComponents(u[i], v[i], w ? w[i] : 0.0f);
        double du = 0, dv = 0, dw = 0;
        if (three)
            three->GetVector(unsigned(i % sizeX), unsigned(i / sizeX), z, du, dv, dw, 0);
        else if (two)
            two->GetVector(unsigned(i % sizeX), unsigned(i / sizeX), z, du, dv, 0);
        // Narrowed to float before the test, because the file holds floats: a component of 1e-60
        // is not 0 as a double but is 0 in the file.
        return EnabledByComponents(float(du), float(dv), float(dw));
    };
    // The choice must be 0 in any file. The older ones also need a disabled vector to have
    // components of 0. The cheap tests come first, so components are looked at only for disabled
    // vectors in older files.
    const std::optional<VectorState> state = FirstStateNotKept(vector, z, [&](bool on, int choice, std::size_t i) {
        return choice == 0 && (!older || on || !holdsComponent(i));
    });
    if (!state)
        return {};
    const QString at = VectorAt(frame, format, vector, state->element, z);
    // A choice other than 0 is reported first, also when the older files would refuse the vector
    // for its components too.
    if (state->choice != 0)
        return at
             + QStringLiteral("%1 with the active choice %2, and a file holds no active choice of one-choice vectors, "
                              "which read back with the choice 0: give it that.")
                   .arg(state->enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"))
                   .arg(state->choice);
    return at
         + QStringLiteral("disabled and holds a component other than 0, and the older vector files hold no enabled "
                          "flag of one-choice vectors, which read back enabled where a component is other than 0 "
                          "(NaN too): make its components 0, or write it to a VC7 file.");
}

} // namespace

QString VectorStateRefusal(const I_Buffer* buffer, const IM7Analysis& analysis, bool planeTable, const QString& format)
{
    // The older vector files have no plane table.
    const bool older = format != QLatin1String("IM7") && format != QLatin1String("VC7");
    for (unsigned f = 0; f < analysis.frameCount; ++f) {
        const auto* vector = dynamic_cast<const I_FrameVector*>(buffer->GetFrame(f));
        // One frame that is not a vector settles it, since the frames in the count are of one
        // kind.
        if (!vector)
            return {};
        const bool one = vector->GetNumberOfChoices() <= 1;
        // The plane table stores both planes of the states of several choices.
        if (!one && planeTable)
            return {};
        for (unsigned z = 0; z < vector->GetSizeZ(); ++z) {
            const QString refusal = one ? OneChoiceStateRefusal(f, format, older, *vector, z)
                                        : ChoicesStateRefusal(f, format, older, *vector, z);
            if (!refusal.isEmpty())
                return refusal;
        }
    }
    return {};
}

QString ChoiceCountRefusal(const I_Buffer* buffer, bool planeTable, const QString& format)
{
    // A reader makes frames of one or four choices: the single data block pads fewer with zeros and
    // leaves more out, and the plane table's layout is taken from them.
    const auto* vector = dynamic_cast<const I_FrameVector*>(buffer->GetFrame(0));
    // Images count as having one choice and pass. A vector frame with 0, 2, 3 or more than 4
    // choices is refused: 3, for example, would come back as 4 with the last one zero.
    const unsigned choices = vector ? vector->GetNumberOfChoices() : 1;
    if (choices == 1 || choices == 4)
        return {};
    if (planeTable)
        return QStringLiteral("Can't export vector fields with %1 choices in the plane-table layout; only one or "
                              "four choices can be read back.")
            .arg(choices);
    return QStringLiteral("Can't export vector fields with %1 choices to %2; only one or four choices can be read "
                          "back (%3).")
        .arg(choices)
        .arg(format,
             choices < 4 ? QStringLiteral("fewer come back as four, the others zero")
                         : QStringLiteral("the choices past the fourth would be left out"));
}

QString OlderFormElementRefusal(const I_Buffer* buffer, const QString& format)
{
    // The older header names floating-point pixels by one kind, which readers take as float: the
    // eight-byte values of double pixels would be read as twice as many floats.
    const I_Frame& first = *buffer->GetFrame(0);
    // Looking at frame 0 is enough, because FramesLeftOut has already refused frames of another
    // element type.
    if (!dynamic_cast<const I_FrameImage*>(&first) || first.GetDataType() != DT_DOUBLE)
        return {};
    return QStringLiteral("Can't export frame 0 to %1: its element type double is not held by the older buffer "
                          "files, which store floating-point pixels as float.")
        .arg(format);
}

void ValidateBufferForIM7(const I_Buffer* buffer, const IM7Analysis& analysis, bool planeTable, bool olderForm,
                          const QString& format)
{
    // The file holds one size, kind and element type; a frame that differs would silently be missing.
    if (const QString refusal = FramesLeftOut(buffer, analysis, format); !refusal.isEmpty())
        RTE_THROW(RTE::Exception, refusal);
    // The order of these checks matters: the first one has made sure that all frames share kind,
    // size and element type, and those below rely on that.
    if (const QString refusal = olderForm ? OlderFormElementRefusal(buffer, format) : QString(); !refusal.isEmpty())
        RTE_THROW(RTE::Exception, refusal);
    if (const QString refusal = ChoiceCountRefusal(buffer, planeTable, format); !refusal.isEmpty())
        RTE_THROW(RTE::Exception, refusal);
    if (const QString refusal = VectorStateRefusal(buffer, analysis, planeTable, format); !refusal.isEmpty())
        RTE_THROW(RTE::Exception, refusal);
    // Comment, date, time and typed scalars are written by other means and may hold what a tag
    // can't, so they are not checked here.
    for (const auto& [name, attribute] : buffer->GetAttributes())
        if (!SkippedBufferAttribute(*attribute))
            CheckAttribute(*attribute, name);
    // The frame number is appended as in WriteExtendedHeader, so the message names the tag that
    // would have been written.
    for (unsigned f = 0; f < buffer->GetNumberOfFrames(); ++f)
        for (const auto& [name, attribute] : buffer->GetFrame(f)->GetAttributes())
            CheckAttribute(*attribute, name + std::to_string(f));
    // A name that reads back as another attribute would report success and lose the value.
    if (const QString refusal = AttributeRefusal(buffer, AttributeTagFileOf(buffer, analysis, olderForm, planeTable, format));
        !refusal.isEmpty())
        RTE_THROW(RTE::Exception, refusal);
    // Comes before the checks on names and types below, so that a frame lacking one of frame 0's
    // scalars is reported as such.
    if (const QString refusal = TypedScalarNameRefusal(buffer, analysis, planeTable, olderForm, format); !refusal.isEmpty())
        RTE_THROW(RTE::Exception, refusal);
    const I_Frame& first = *buffer->GetFrame(0);
    for (const std::string& name : TypedScalarComponents(first))
        RTE_VERIFY(!StoredName(name).empty(), QStringLiteral("Can't store a scalarfield without name."));
    if (const QString refusal = planeTable ? PlaneScalarTypeRefusal(*buffer, analysis.frameCount) : QString();
        !refusal.isEmpty())
        RTE_THROW(RTE::Exception, refusal);
    for (const I_AttributeVolume* volume : VolumeScalars(*buffer))
        RTE_VERIFY(!StoredName(volume->GetName()).empty(), QStringLiteral("Can't store a scalarfield without name."));
    if (const auto* vector = dynamic_cast<const I_FrameVector*>(&first); vector && planeTable) {
        // The plane head has a field of fixed size for the name, and WriteVectorPlanes would cut a
        // longer one. The single block stores no component names, so the limit concerns the plane
        // table alone.
        for (int c : StoredPlaneComponents(first))
            if (first.GetComponentName(c).size() > ComponentNameCapacity)
                RTE_THROW(RTE::Exception, QStringLiteral("Can't export vector component ")
                                              + QString::fromLatin1(first.GetComponentName(c))
                                              + QStringLiteral(": its name is too long for the plane table."));
    }
}

// Gathers what decides how a reader will treat the tags, so that AttributeTagRefusal can judge a
// name without seeing the buffer.
IM7::AttributeTagFile AttributeTagFileOf(const I_Buffer* buffer, const IM7Analysis& analysis, bool olderForm,
                                         bool planeTable, const QString& format)
{
    IM7::AttributeTagFile file;
    file.reader = olderForm ? IM7::TagListReader::OlderBuffers : IM7::TagListReader::Buffers;
    file.frameCount = analysis.frameCount;
    file.format = format;
    file.preferredDisplayMode = buffer->GetAttribute(Attr::preferredDisplayMode) != nullptr;
    // Beside masks in a table of planes the reader makes no masks of its own.
    file.replaceByZeroKept = file.frameReplaceByZeroKept = !olderForm && planeTable && AnyFrameHasMask(*buffer);
    return file;
}

QString AttributeRefusal(const I_Buffer* buffer, const IM7::AttributeTagFile& file)
{
    const bool olderForm = file.reader == IM7::TagListReader::OlderBuffers;
    // Frame -1 stands for an attribute of the buffer itself.
    auto refusal = [&](const I_AttributeBase& attribute, int frame) {
        const std::string& name = attribute.GetName();
        const auto* text = dynamic_cast<const I_Attribute<QString>*>(&attribute);
        IM7::AttributeTagKind kind = WrittenTagKind(attribute, olderForm);
        if (frame < 0 && SkippedBufferAttribute(attribute)) {
            // A typed scalar with a plane is written as a record and can't be lost as a tag, so
            // there is nothing to refuse.
            if (const auto* volume = dynamic_cast<const I_AttributeVolume*>(&attribute); volume && volume->GetPlane())
                return QString();
            // Left out like a text of such a name, whatever it holds.
            kind = IM7::AttributeTagKind::Text;
        } else if (kind == IM7::AttributeTagKind::None && olderForm
                   && WrittenTagKind(attribute, false) == IM7::AttributeTagKind::Array) {
            // An array that only the newer files hold; the acquisition times are one that a read makes.
            const std::string& acqTime = Attr::acqTime;
            // Says which arrays the older form takes. The text about the acquisition times is
            // added only for a frame attribute of that name, because a user may never have made
            // that array and needs to be told where it comes from.
            return IM7::AttributeLeftOutRefusal(
                name, frame, file.format,
                QStringLiteral("the older buffer files hold arrays of one row of float, int or unsigned short "
                               "values only")
                    + (frame >= 0 && name == acqTime
                           ? QStringLiteral("; a read of IM7 and VC7 files makes this array of the acquisition "
                                            "time of each of the first 32 frames, which the older files do not "
                                            "hold: delete it from the frames to write the rest")
                           : QString()));
        }
        return IM7::AttributeTagRefusal(name, frame, kind, text ? text->Get() : QString(), file);
    };
    for (const auto& [name, attribute] : buffer->GetAttributes()) {
        // These have tags of their own with their own rules, so they are asked about separately
        // and never reach the general test.
        if (IM7::IsOwnTagAttribute(name)) {
            if (QString why = IM7::OwnTagAttributeRefusal(
                    name, dynamic_cast<const I_Attribute<QString>*>(attribute) != nullptr, file.format);
                !why.isEmpty())
                return why;
            continue;
        }
        if (QString why = refusal(*attribute, -1); !why.isEmpty())
            return why;
    }
    for (unsigned f = 0; f < buffer->GetNumberOfFrames(); ++f)
        for (const auto& [name, attribute] : buffer->GetFrame(f)->GetAttributes())
            if (QString why = refusal(*attribute, int(f)); !why.isEmpty())
                return why;
    return {};
}

QString TypedScalarNameRefusal(const I_Buffer* buffer, const IM7Analysis& analysis, bool planeTable, bool olderForm,
                               const QString& format)
{
    // Only the newer files replace a component named isValid by the flags, so the name is reserved
    // for them alone.
    const bool flagsAsIsValid = !olderForm && FlagsTravelAsIsValid(analysis.bufferFormat, planeTable);
    const I_Frame& first = *buffer->GetFrame(0);
    const std::vector<std::string> names = TypedScalarComponents(first);
    auto refused = [&](const std::string& name, unsigned f, const QString& why) {
        return QStringLiteral("Can't export the component %1 of frame %2 to %3: %4.")
            .arg(IM7::QuotedName(QString::fromLatin1(name)))
            .arg(f)
            .arg(format, why);
    };
    // Each component is tested in every frame rather than in frame 0 only, because the analysis
    // has compared their numbers and not their names.
    for (unsigned f = 0; f < analysis.frameCount; ++f) {
        const I_Frame& frame = *buffer->GetFrame(f);
        for (unsigned c = 0; c < frame.GetNumberOfComponents(); ++c) {
            if (!frame.IsComponentDeletable(int(c)))
                continue;
            const std::string name = frame.GetComponentName(int(c));
            // Tested first, since the messages and comparisons that follow would otherwise work
            // with a name that the file can't hold in full.
            if (name.find('\0') != std::string::npos)
                return refused(name, f, QStringLiteral("a reader ends a name at its first NUL"));
            if (olderForm) {
                // The data block holds the peak ratio of vectors of several choices, and nothing else.
                const auto* vector = dynamic_cast<const I_FrameVector*>(&frame);
                // The peak ratio has its own slot in the data block and is the one deletable
                // component that the older form keeps.
                if (vector && vector->GetNumberOfChoices() > 1 && name == PeakRatioName)
                    continue;
                return refused(name, f, QStringLiteral("the older buffer files hold no typed scalars"));
            }
            // Must come before the test against frame 0's names: a component of a type that can't
            // be stored never enters that list and would be reported as missing from frame 0.
            if (!IsTypedScalarType(frame.GetComponentDataType(int(c))))
                return refused(name, f,
                               QStringLiteral("the file holds typed scalars of double, float, int, unsigned int, "
                                              "unsigned short and unsigned char values, and no %1 ones")
                                   .arg(ElementTypeName(frame.GetComponentDataType(int(c)))));
            if (!StartsWith(name, TypedScalarPrefix))
                return refused(name, f,
                               QStringLiteral("the file holds it as a typed scalar, and typed scalars are named "
                                              "\"TS:\" and a name: it would come back as \"TS:%1\"")
                                   .arg(QString::fromLatin1(name)));
            if (flagsAsIsValid && name == IsValidName)
                return refused(name, f,
                               QStringLiteral("a file of one-choice vectors holds the enabled flags under that name"));
            // This catches a component that frame 0 lacks, and the loop after this one catches
            // what frame 0 has and this frame lacks. Both are needed, since equal numbers can hide
            // one of each.
            if (std::find(names.begin(), names.end(), name) == names.end())
                return refused(name, f,
                               QStringLiteral("frame 0 lacks it, and the file holds the typed scalars of frame 0 in "
                                              "every frame"));
        }
        for (const std::string& name : names)
            if (frame.GetComponentIndex(name) < 0)
                return QStringLiteral("Can't export the typed scalar %1 to %2: frame %3 lacks it, and the file "
                                      "holds a typed scalar in every frame.")
                    .arg(IM7::QuotedName(QString::fromLatin1(name)), format)
                    .arg(f);
    }
    // Buffer-wide scalars are attributes and not components, so the loop over the frames has not
    // seen them.
    if (const std::vector<const I_AttributeVolume*> volumes = VolumeScalars(*buffer); olderForm && !volumes.empty())
        return QStringLiteral("Can't export the typed scalar \"%1\" to %2: the older buffer files hold no typed "
                              "scalars.")
            .arg(QString::fromLatin1(volumes.front()->GetName()), format);
    return {};
}

QString TypedScalarScaleRefusal(const I_Buffer* buffer, const IM7Analysis& analysis, bool planeTable)
{
    const bool flagsAsIsValid = FlagsTravelAsIsValid(analysis.bufferFormat, planeTable);
    for (const std::string& name : TypedScalarComponents(*buffer->GetFrame(0))) {
        // The frame's own component of this name isn't written, so its scale can't be lost.
        if (flagsAsIsValid && name == IsValidName)
            continue;
        for (unsigned f = 0; f < analysis.frameCount; ++f) {
            const I_Frame& frame = *buffer->GetFrame(f);
            const int c = frame.GetComponentIndex(name);
            if (c < 0)
                continue;
            const Mv::LinearScale& scale = frame.GetComponentScale(c);
            if (QString refusal = ScaleRecordRefusal(scale, QString::fromLatin1(name)); !refusal.isEmpty())
                return refusal;
            // The single data block holds texts beyond Latin-1 in a section of their own.
            if (!planeTable)
                continue;
            // The plane-table layout has no text section, so a unit or description that Latin-1
            // can't hold has nowhere to go and the export is refused.
            for (const auto& [what, text] : {std::pair(QStringLiteral("unit"), scale.getUnit()),
                                             std::pair(QStringLiteral("description"), scale.getDescription())})
                if (!SurvivesLatin1(text))
                    return QStringLiteral("Can't store typed scalar %1 in the plane-table layout: its records hold "
                                          "the unit and the description of its scale as Latin-1 texts, and frame %2 "
                                          "gives it the %3 %4.")
                        .arg(QString::fromLatin1(name))
                        .arg(f)
                        .arg(what, QuotedName(text));
        }
    }
    for (const I_AttributeVolume* constVolume : VolumeScalars(*buffer)) {
        auto& volume = const_cast<I_AttributeVolume&>(*constVolume);
        // All four scales of a volume are stored in its record, and one that doesn't fit is enough
        // to refuse it.
        for (const Mv::LinearScale* scale :
             {&volume.GetScaleX(), &volume.GetScaleY(), &volume.GetScaleZ(), &volume.GetScaleI()})
            if (QString refusal = ScaleRecordRefusal(*scale, QString::fromLatin1(volume.GetName()));
                !refusal.isEmpty())
                return refusal;
    }
    return {};
}

QString TypedScalarValueRefusal(const I_Buffer* buffer, const IM7Analysis& analysis, bool planeTable,
                                const QString& format)
{
    // frame -1: a global typed scalar.
    auto refusal = [&](const std::string& name, const I_PlaneBase& plane, int frame) {
        // Asks the same function for frame-bound and buffer-wide scalars, and an empty result lets
        // the plane through.
        const std::optional<double> value = FirstValueBeyondWords(plane);
        if (!value)
            return QString();
        // Seventeen digits show a double exactly enough to find the value again in the data.
        return QStringLiteral("Can't export the typed scalar \"%1\" to %2: the file holds its %3 values as unsigned "
                              "short, and the value %4%5 lies outside 0 ... 65535.")
            .arg(QString::fromLatin1(name), format, ElementTypeName(plane.GetDataType()),
                 QString::number(*value, 'g', 17), frame < 0 ? QString() : QStringLiteral(" of frame %1").arg(frame));
    };
    // The plane-table layout refuses frame-bound typed scalars of these types whatever their values.
    if (planeTable) {
        if (QString refusal = PlaneScalarTypeRefusal(*buffer, analysis.frameCount); !refusal.isEmpty())
            return refusal;
    } else {
        const I_Frame& first = *buffer->GetFrame(0);
        const bool flagsAsIsValid = FlagsTravelAsIsValid(analysis.bufferFormat, planeTable);
        for (const std::string& name : TypedScalarComponents(first)) {
            if (flagsAsIsValid && name == IsValidName)
                continue;
            // The record is written in this type, and WriteFrameScalarRecord would leave zeros for
            // a frame that holds another.
            const E_DataType type = first.GetComponentDataType(first.GetComponentIndex(name));
            for (unsigned f = 0; f < analysis.frameCount; ++f) {
                const I_Frame& frame = *buffer->GetFrame(f);
                const int c = frame.GetComponentIndex(name);
                if (c < 0)
                    continue;
                // One record holds the values of every frame in frame 0's element type.
                if (const E_DataType own = frame.GetComponentDataType(c); own != type)
                    return QStringLiteral("Can't export the typed scalar \"%1\" to %2: frame %3 holds it as %4, "
                                          "frame 0 as %5, and the file holds it in one element type.")
                        .arg(QString::fromLatin1(name), format)
                        .arg(f)
                        .arg(ElementTypeName(own), ElementTypeName(type));
                for (unsigned z = 0; z < frame.GetSizeZ(); ++z)
                    if (const I_PlaneBase* plane = frame.GetPlane(c, z))
                        if (QString why = refusal(name, *plane, int(f)); !why.isEmpty())
                            return why;
            }
        }
    }
    // Checked in both layouts, because buffer-wide scalars go out as records either way and are
    // converted by AppendPlane.
    for (const I_AttributeVolume* volume : VolumeScalars(*buffer))
        if (QString why = refusal(volume->GetName(), *volume->GetPlane(), -1); !why.isEmpty())
            return why;
    return {};
}

void WriteBufferIM7(const I_Buffer* buffer, FILE* file, int requestedPackType, bool planeTable)
{
    if (!buffer)
        RTE_THROW(RTE::Exception, QStringLiteral("No buffer given."));
    if (!file)
        RTE_THROW(RTE::Exception, QStringLiteral("No file given."));
    // The Writer lives for this one call, so nothing of one export is left for the next.
    Writer(*buffer, file, requestedPackType, planeTable).Write();
}

void WriteSingleDataBlock(const I_Buffer* buffer, FILE* file, unsigned frameCount, BufferPackType_t packType,
                          unsigned elementBytes)
{
    const I_Frame& first = *buffer->GetFrame(0);
    const unsigned sizeX = first.GetSizeX();
    const unsigned sizeY = first.GetSizeY();
    const unsigned sizeZ = first.GetSizeZ();
    const std::size_t planeBytes = std::size_t(elementBytes) * sizeX * sizeY;
    // Returns only when the planes have really been written; vectors give false here before any
    // output and are gathered below.
    if (packType == 0 && WriteImagePlanesAsTheyAre(*buffer, file, frameCount, planeBytes))
        return;
    // Turns the two failure codes of WriteDataBlock into exceptions. Failed writes and codec
    // errors are already thrown from within.
    auto check = [](int result) {
        if (result == -2)
            RTE_THROW(RTE::Exception, QStringLiteral("Compression format not implemented yet."));
        if (result == -1)
            RTE_THROW(RTE::Exception, QStringLiteral("Out of memory during compression"));
    };
    const std::size_t bytes = planeBytes * frameCount * sizeZ;
    const auto* image = dynamic_cast<const I_FrameImage*>(&first);
    // A single image plane is packed straight from its memory.
    if (image && frameCount * sizeZ == 1 && image->GetImagePlaneData(0)) {
        // Spares a copy of the whole image. A plane without memory doesn't come this way and is
        // gathered as zeros.
        check(WriteDataBlock(file, image->GetImagePlaneData(0), bytes, packType, sizeX, true,
                             ByteElements(elementBytes, packType)));
        return;
    }
    // Image planes fill the block whole; vectors of two or three choices leave slots empty.
    UnfilledBytes block = AllocateUnfilled(bytes, QStringLiteral("Out of memory during compression"));
    // Images overwrite all of the block, planes without memory included. Vectors may leave slots
    // unwritten, which would otherwise put whatever was in memory into the file.
    if (!image)
        std::memset(block.get(), 0, bytes);
    const std::size_t slot = std::size_t(sizeX) * sizeY * sizeZ;
    for (unsigned m = 0; m < frameCount; ++m) {
        const I_Frame* frame = buffer->GetFrame(m);
        if (const auto* planes = dynamic_cast<const I_FrameImage*>(frame)) {
            for (unsigned z = 0; z < sizeZ; ++z) {
                // Planes lie in the order frame, then z, the same order in which the unpacked path
                // writes them.
                std::uint8_t* at = block.get() + (std::size_t(m) * sizeZ + z) * planeBytes;
                if (const void* data = planes->GetImagePlaneData(z))
                    std::memcpy(at, data, planeBytes);
                else
                    std::memset(at, 0, planeBytes);
            }
            continue;
        }
        const auto* vector = dynamic_cast<const I_FrameVector*>(frame);
        if (!vector)
            RTE_THROW(RTE::Exception, QStringLiteral("Can't export this frame type"));
        // The frame's part begins after the slots of the frames before it. With 12 bytes per
        // vector there are 3 slots, so frame 2 begins at float 2 * 3 * slot.
        GatherVectorSlots(*vector, reinterpret_cast<float*>(block.get()) + std::size_t(m) * (elementBytes / 4) * slot,
                          elementBytes / 4);
    }
    // The whole buffer is one block, which takes the prefix in front of DEZ data; blocks of single
    // planes are written without it.
    check(WriteDataBlock(file, block.get(), bytes, packType, sizeX, true, ByteElements(elementBytes, packType)));
}

int WriteDataBlock(FILE* file, const void* data, std::size_t bytes, BufferPackType_t packType, unsigned columns,
                   bool withPrefix, bool byteData)
{
    // An unknown pack type gives -2 before anything is written, and running out of memory gives
    // -1, also before any output. 0 is success.
    const PackTypeInfo* info = FindPackType(packType);
    if (!info)
        return -2;
    const BlockSplit split = SplitBlock(bytes, columns, byteData);
    // The bytes at the end of the data that full rows of words leave over. They are taken from the
    // unpacked input in every case.
    auto writeTail = [&] { Put(file, static_cast<const std::uint8_t*>(data) + bytes - split.tail, split.tail); };
    // Unpacked data are written whole, and the leftover bytes then follow a second time, as they
    // do after a packed block.
    if (packType == 0) {
        Put(file, data, bytes);
        writeTail();
        return 0;
    }
    const std::unique_ptr<RTE::I_Compression> codec = CreateCodec(info->codec);
    // One set of parameters serves all codecs. The fixed-bit fields come from the pack type's
    // table entry, with 8 bits given where the type isn't a fixed-bit one.
    codec->SetParameters({{"Columns", split.columns},
                          {"Rows", split.rows},
                          {"Parallel", packType == 19},
                          {"FixedBits", IsFixedBits(packType) ? info->fixedBits : 8},
                          {"FixedStart", info->fixedStart},
                          {"FixedWrapping", info->fixedWrapping}});
    // The DEZ codec packs whole rows of words; the tail follows unpacked.
    const std::size_t packed = IsDEZ(packType) ? bytes - split.tail : bytes;
    const std::size_t most = codec->GetMaxCompressedSize(packed);
    // 0 for data that are not empty means that the codec can't take so much at once, which must be
    // told apart from an empty block.
    if (most == 0 && packed != 0)
        RTE_THROW(RTE::DataSizeTooLargeForCompression, packType, info->codec, packed);
    // The codec writes what it reports; the rest is never read.
    const UnfilledBytes out(new (std::nothrow) std::uint8_t[std::max<std::size_t>(most, 1)]);
    if (!out)
        return -1;
    // Goes in as the room available and comes back as the size actually used.
    std::size_t size = most;
    if (const int code = codec->Compress(data, packed, out.get(), &size))
        RTE_THROW(RTE::Exception, QString::fromStdString(codec->GetErrorText(code)));
    // Pack types 2 and 20 put the packed size in front of the data, and DEZ blocks get a fixed
    // three-byte prefix if the caller asks for it.
    if (withPrefix && IsDEZ(packType)) {
        const std::uint8_t prefix[3] = {1, 1, 0};
        Put(file, prefix, sizeof prefix);
    } else if (packType == 2) {
        // A size below 4 GiB takes four bytes. A larger one is written as a 0 followed by eight
        // bytes, so 5 GiB gives 12 bytes before the data; a reader that finds 0 has to go on to
        // the long form.
        if (size < (std::uint64_t(1) << 32)) {
            PutI32(file, std::int32_t(std::uint32_t(size)));
        } else {
            PutI32(file, 0);
            const std::uint64_t wide = size;
            Put(file, &wide, sizeof wide);
        }
    } else if (packType == 20) {
        // Type 20 always has the eight-byte size, so it needs no mark for large blocks.
        const std::uint64_t wide = size;
        Put(file, &wide, sizeof wide);
    }
    Put(file, out.get(), size);
    writeTail();
    return 0;
}

void WriteExtendedHeader(const I_Buffer* buffer, FILE* file, bool olderForm)
{
    const I_Frame& first = *buffer->GetFrame(0);
    // The scales of frame 0 stand for the whole file here. The scales of each frame follow further
    // down as text tags.
    PutTag(file, TagScaleX, ScaleRecord(first.GetScaleX()));
    PutTag(file, TagScaleY, ScaleRecord(first.GetScaleY()));
    PutTag(file, TagScaleZ, ScaleRecord(first.GetScaleZ()));
    PutTag(file, TagScaleI, ScaleRecord(first.GetScaleI()));
    if (olderForm && buffer->GetAttribute(Attr::deprecatedFrameScale)) {
        Mv::LinearScale scale = ScaleForm::DefaultPixelScale();
        // The text changes a scale that starts as the default one, so whatever the text doesn't
        // set keeps its default.
        ScaleForm::ApplyText(BufferText(*buffer, Attr::deprecatedFrameScale), scale);
        PutTag(file, TagFrameScale, ScaleRecord(scale));
    }
    // An empty suffix marks these as the buffer's own, which makes WriteAttributeTag skip the
    // comment, date, time and typed scalars.
    for (const auto& entry : buffer->GetAttributes())
        WriteAttributeTag(*entry.second, std::string(), file, olderForm);
    // One cache for each axis: the frames repeat their scales axis by axis, so each text is
    // usually made once for the whole file.
    ScaleTexts x, y, z, i;
    for (unsigned f = 0; f < buffer->GetNumberOfFrames(); ++f) {
        const I_Frame& frame = *buffer->GetFrame(f);
        for (const auto& entry : frame.GetAttributes())
            WriteAttributeTag(*entry.second, std::to_string(f), file, olderForm);
        WriteFrameScaleTag(file, 'X', f, frame.GetScaleX(), x);
        WriteFrameScaleTag(file, 'Y', f, frame.GetScaleY(), y);
        WriteFrameScaleTag(file, 'Z', f, frame.GetScaleZ(), z);
        WriteFrameScaleTag(file, 'I', f, frame.GetScaleI(), i);
    }
    // A comment, time or date that its own place does not give back follows it as a text tag.
    auto ownTag = [&](std::int32_t type, const std::string& name) {
        // The tag is written even without such an attribute, with an empty text. The result is
        // empty in that case, so that no text tag follows for something the buffer never had.
        const QString value = BufferText(*buffer, name);
        PutTag(file, type, OwnTagData(type, value));
        return dynamic_cast<const I_Attribute<QString>*>(buffer->GetAttribute(name)) ? std::optional(value)
                                                                                    : std::nullopt;
    };
    // The text tag comes after the comment's own tag, so a reader going through the list meets the
    // full text last.
    if (const auto comment = ownTag(TagComment, Attr::comment); comment && !OwnTagGivesBack(TagComment, *comment))
        WriteTextAttributeTag(file, Attr::comment, *comment);
    // An empty time tag leaves the older header's, which the time was written into too.
    if (const auto time = ownTag(TagTime, Attr::time);
        time && !OwnTagGivesBack(TagTime, *time) && !(olderForm && time->isEmpty()))
        WriteTextAttributeTag(file, Attr::time, *time);
    if (olderForm) {
        // The older files hold the date in their header alone.
        if (const auto* date = dynamic_cast<const I_Attribute<QString>*>(buffer->GetAttribute(Attr::date));
            date && OlderHeaderDate(date->Get()) != date->Get())
            WriteTextAttributeTag(file, Attr::date, date->Get());
    } else {
        // The newer files have a tag for the date, which the older branch must not write.
        if (const auto date = ownTag(TagDate, Attr::date); date && !OwnTagGivesBack(TagDate, *date))
            WriteTextAttributeTag(file, Attr::date, *date);
        // These describe the running system rather than the buffer, so they are fetched at the
        // time of writing and left out of the older form.
        for (const auto& [name, value] : SetApi::SystemAttributes::Get())
            WriteTextAttributeTag(file, name.toLatin1().toStdString(), value);
    }
    // Closes the list with a tag that holds no data; a reader needs it to know where the tags
    // stop.
    PutTag(file, TagEnd, std::string());
}

} // namespace BufferApi
